#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test stage:
#   normal  the full build (programs, libraries, tests, benchmarks) and all tests
#   asan    the build and its tests again, windows included (offscreen, as in
#           the normal stage), with Address+UndefinedBehavior sanitizers
#           (clang), plus bounded libFuzzer runs of the fuzz targets
#   tsan    the threaded tests (label "threads") under ThreadSanitizer, without
#           the windows: Qt itself is not instrumented, so the order it keeps
#           between threads is told to the sanitizer by
#           platform/threadhandover.h, and scripts/tsan.supp says what is
#           left unseen
# Usage: scripts/test.sh [normal|asan|tsan]...   (default: all three)
# Every test runs inside a private network namespace (scripts/isolate.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(normal asan tsan)
jobs=$(nproc)
# Most tests spend their time waiting for simulated sensor time: with two
# more of them than cores, the run's processor time on two cores left the
# cores idle for about a third of the test stages.
test_jobs=$((2 * jobs + 2))
total_passed=0
total_failed=0
failures=""
status=0

timed() {   # what, command...: runs the command and says how long it took
    local what=$1; shift
    local start=$SECONDS
    "$@"
    echo "=== $what: $((SECONDS - start)) s"
}

configure_and_build() {   # dir, extra cmake args..., -- targets...
    local dir=$1; shift
    local args=() targets=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    targets=("$@")
    cmake -S . -B "$dir" -G Ninja -Wno-dev "${args[@]}" >/dev/null
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
    else
        cmake --build "$dir" -j "$jobs"
    fi
}

# Names the functions of the sanitizer reports in the output, which the
# sanitized tests print as module and offset (see the asan stage).
name_report_frames() {
    if [ -n "${report_frames_unnamed:-}" ] && command -v asan_symbolize >/dev/null; then
        asan_symbolize -d
    else
        cat
    fi
}

run_ctest() {   # dir, ctest args...
    local dir=$1; shift
    local log
    log=$(mktemp)
    set +e
    bash scripts/isolate.sh ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" "$@" 2>&1 |
        name_report_frames | tee "$log"
    local rc=${PIPESTATUS[0]}
    set -e
    local line passed failed
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -n "$line" ]; then
        failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        local all
        all=$(sed -E 's/.*failed out of ([0-9]+).*/\1/' <<<"$line")
        passed=$((all - failed))
        total_passed=$((total_passed + passed))
        total_failed=$((total_failed + failed))
    fi
    # Repeated at the very end: CI keeps only the tail of a long run.
    if [ "$rc" -ne 0 ]; then
        failures+="--- $dir"$'\n'
        # A timed-out or crashed test has no failure line: grep finds none.
        failures+=$(sed -n '/The following tests FAILED:/,/^Errors while running CTest/p' "$log" | head -40 || true)$'\n'
        failures+=$(grep -E -A6 ': Failure$|ERROR: (Address|Thread|Leak)Sanitizer|runtime error:' "$log" | head -60 || true)$'\n'
    fi
    rm -f "$log"
    [ "$rc" -eq 0 ] || status=1
}

has_label() {   # any test declared with this label?
    grep -rqs --include=CMakeLists.txt --include="*.cmake" -E "LABELS[^)]*\b$1\b" tests
}

for stage in "${stages[@]}"; do
    echo "=== stage: $stage"
    case "$stage" in
    normal)
        # Line tables are all a test's or a crash's backtrace needs; full
        # debug info makes the compiler work a quarter longer.
        timed "normal build" configure_and_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
        timed "normal tests" run_ctest build/normal
        ;;
    asan)
        # The runtime of clang 14 guesses the extent of a dlopen'ed library's
        # thread-local block (libjpeg's, behind Qt's JPEG plugin) from a
        # header that glibc no longer writes: when malloc happens to place
        # the block 16 bytes into a page, it takes heap bytes for the range,
        # and the leak check at exit dies scanning it ("Tracer caught signal
        # 11"). intercept_tls_get_addr=0 drops only that guess. Leak checking
        # stays whole: the dynamic linker allocates those blocks, and what it
        # allocates counts as in use and is scanned for pointers as before.
        # Every test process ends with a leak check, and Qt's platform code
        # leaves blocks behind that lsan.supp drops by their library; naming
        # a single frame for that started llvm-symbolizer in every one of
        # the stage's test processes, about a tenth of a second of processor
        # time each. The reports give module and offset instead
        # (symbolize=0), and those that reach the output have their frames
        # named there.
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:symbolize=0
        export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        report_frames_unnamed=1
        # Each test program runs whole, in one process: under the sanitizers a
        # process's start and end cost several times what most cases do.
        # The programs that the normal stage runs again on a virtual screen
        # ran here offscreen already.
        CC=clang CXX=clang++ timed "asan build" configure_and_build build/asan \
            -DCMAKE_BUILD_TYPE=Debug "-DQUVIX_SANITIZE=address;undefined" \
            -DQUVIX_BUILD_GUI=ON -DQUVIX_BUILD_BENCH=OFF -DQUVIX_BUILD_FUZZ=ON \
            -DQUVIX_TEST_WHOLE_PROGRAMS=ON
        timed "asan tests" run_ctest build/asan -LE 'fuzz|screen_again'
        if has_label fuzz || grep -rqs quvix_add_fuzzer tests; then
            timed "asan fuzz" run_ctest build/asan -L fuzz
        fi
        unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS report_frames_unnamed
        ;;
    tsan)
        if ! has_label threads; then
            echo "tsan: no threaded tests declared yet"
            continue
        fi
        export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp
        CC=clang CXX=clang++ timed "tsan build" configure_and_build build/tsan \
            -DCMAKE_BUILD_TYPE=Debug -DQUVIX_SANITIZE=thread \
            -DQUVIX_BUILD_GUI=OFF -DQUVIX_BUILD_BENCH=OFF
        timed "tsan tests" run_ctest build/tsan -L threads
        unset TSAN_OPTIONS
        ;;
    *)
        echo "unknown stage: $stage" >&2
        exit 2
        ;;
    esac
done

[ -z "$failures" ] || printf '=== failed\n%s' "$failures"
echo "tests: $total_passed passed, $total_failed failed"
exit "$status"
