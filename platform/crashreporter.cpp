/*
 * Writes a crash report from inside a fatal-signal handler using only preallocated buffers and raw
 * system calls. install() does the setup first: it copies the report folder and notifier paths
 * into fixed buffers, works out the local-time offsets for the coming years, loads the backtrace
 * unwinder, and sets an alternate stack and the handlers. When a fatal signal arrives, the first
 * thread to get there claims handlingThread. That thread creates a uniquely named file, writes the
 * signal details, backtrace and memory map into it, forks the notifier, and then re-raises the
 * signal with its default action. onTerminate only stores a reason text and aborts, so the SIGABRT
 * path writes that reason into the report.
 */
#include "platform/crashreporter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

// Passed to execve so the notifier inherits this process's environment.
extern char** environ;

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t pathCapacity = 4096;
// createReportFile tries attempt numbers 1 to 99 before giving up on a name.
constexpr int maximumNameAttempts = 99;

// Everything the handler touches is prepared here at install time, so that
// it needs no allocation when it runs.
char reportFolder[pathCapacity];
char notifierProgram[pathCapacity];
char reportName[512];
char terminateReason[512];
char copyBuffer[4096];

// The local time's offset from UTC as it stands at install and as each coming
// change of it (daylight saving, a change of the zone's rules) sets it, so
// that a report is named by the local time of its own moment without the
// handler asking the time zone rules.
struct OffsetChange {
    std::int64_t fromSeconds = 0; // since the epoch, UTC
    long offsetSeconds = 0;
};
constexpr int yearsOfOffsetChanges = 20;
// This allows 80 transitions in all; any later ones are not stored, so the last stored offset
// keeps applying after them.
constexpr int offsetChangeCapacity = 4 * yearsOfOffsetChanges;
long offsetAtInstall = 0;
// localTimeOffsetAt stops at the first change later than the moment, so this array must be in
// ascending time order.
OffsetChange offsetChanges[offsetChangeCapacity];
int offsetChangeCount = 0;
alignas(16) char alternateStack[128 * 1024];
// Zero while no thread is handling a signal; otherwise it holds the kernel thread id of the thread
// writing the report.
volatile sig_atomic_t handlingThread = 0;

// Succeeds only when the text and its terminating NUL both fit, so a capacity of 4096 takes at
// most 4095 bytes.
bool copyInto(char* target, std::size_t capacity, const QByteArray& text)
{
    if (static_cast<std::size_t>(text.size()) >= capacity)
        return false;
    std::memcpy(target, text.constData(), static_cast<std::size_t>(text.size()));
    target[text.size()] = '\0';
    return true;
}

// Resumes after partial writes and retries on EINTR; any other error, or zero bytes written,
// silently ends the write.
void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Digits come out least significant first and are then reversed. Negating in unsigned arithmetic
// keeps the most negative value exact; for example, -305 collects "503" and writes "-" then "305".
void writeNumber(int fd, long long value)
{
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        writeText(fd, "-");
    char ordered[24];
    for (int i = 0; i < count; ++i)
        ordered[i] = digits[count - 1 - i];
    writeAll(fd, ordered, static_cast<std::size_t>(count));
}

// Always writes 18 characters, zero-padded: 0x1f becomes "0x000000000000001f".
void writeHex(int fd, unsigned long long value)
{
    char digits[2 + 16];
    digits[0] = '0';
    digits[1] = 'x';
    for (int i = 0; i < 16; ++i)
        digits[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
    writeAll(fd, digits, sizeof digits);
}

const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "unexpected signal";
    }
}

// Uses the static copyBuffer, which is fine only because a single thread ever gets past the
// handlingThread claim.
void copyFileInto(int fd, const char* path)
{
    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        writeText(fd, "(unavailable)\n");
        return;
    }
    for (;;) {
        const ssize_t count = ::read(source, copyBuffer, sizeof copyBuffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writeAll(fd, copyBuffer, static_cast<std::size_t>(count));
    }
    ::close(source);
}

// With a null info, the code is written as 0 and the address as zero. The Reason line appears only
// when onTerminate has filled terminateReason. backtrace_symbols_fd writes straight to the
// descriptor without allocating.
void writeReport(int fd, int signalNumber, const siginfo_t* info)
{
    writeText(fd, "Quvix crash report\nSoftware: Quvix 2.8.0\nSignal: ");
    writeNumber(fd, signalNumber);
    writeText(fd, " ");
    writeText(fd, signalName(signalNumber));
    writeText(fd, "\nCode: ");
    writeNumber(fd, info != nullptr ? info->si_code : 0);
    writeText(fd, "\nAddress: ");
    writeHex(fd, info != nullptr ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL);
    writeText(fd, "\nProcess: ");
    writeNumber(fd, ::getpid());
    writeText(fd, "\nThread: ");
    writeNumber(fd, static_cast<long long>(::syscall(SYS_gettid)));
    writeText(fd, "\n");
    if (terminateReason[0] != '\0') {
        writeText(fd, "Reason: ");
        writeText(fd, terminateReason);
        writeText(fd, "\n");
    }
    writeText(fd, "\nBacktrace:\n");
    void* frames[64];
    const int frameCount = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, frameCount, fd);
    writeText(fd, "\nMemory map:\n");
    copyFileInto(fd, "/proc/self/maps");
}

// The parent returns at once, and so does a failed fork, since -1 is non-zero. Only the child
// redirects its stdio and execs. _exit(127) keeps a child whose exec failed from running any of
// the crashed process's code.
void startNotifier()
{
    if (notifierProgram[0] == '\0')
        return;
    const pid_t child = ::fork();
    if (child != 0)
        return;
    // The notifier must not hold the crashed process's pipes open.
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    char* const arguments[] = {notifierProgram, reportFolder, reportName, nullptr};
    ::execve(notifierProgram, arguments, environ);
    ::_exit(127);
}

// Example: with an install offset of 3600 and one change at T to 7200, moments before T get 3600
// and moments at or after T get 7200.
long localTimeOffsetAt(std::int64_t seconds)
{
    long offset = offsetAtInstall;
    for (int i = 0; i < offsetChangeCount && offsetChanges[i].fromSeconds <= seconds; ++i)
        offset = offsetChanges[i].offsetSeconds;
    return offset;
}

// Adds the precomputed offset instead of calling localtime, so the handler never consults the time
// zone rules.
CrashTime currentLocalTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto seconds = static_cast<std::int64_t>(now.tv_sec);
    return crashTimeFromSeconds(seconds + localTimeOffsetAt(seconds));
}

// Resetting to SIG_DFL before raising is required; otherwise the re-raised signal would re-enter
// onFatalSignal.
void endWithDefaultAction(int signalNumber)
{
    ::signal(signalNumber, SIG_DFL);
    // Blocked until the handler returns; then the default action ends us.
    ::raise(signalNumber);
}

void onFatalSignal(int signalNumber, siginfo_t* info, void*)
{
    const sig_atomic_t self = static_cast<sig_atomic_t>(::syscall(SYS_gettid));
    if (handlingThread != 0) {
        // A fault inside the report writing itself skips the report and ends the process directly.
        if (handlingThread == self) { // the handler itself failed
            endWithDefaultAction(signalNumber);
            return;
        }
        // This thread waits; the handling thread's default action ends the whole process, this
        // thread included.
        for (;;) // another thread is writing the report and will end us
            ::pause();
    }
    handlingThread = self;

    // reportName receives the chosen file name, which startNotifier later passes on.
    const int fd =
        CrashReporter::createReportFile(reportFolder, currentLocalTime(), reportName, sizeof reportName);
    if (fd >= 0) {
        writeReport(fd, signalNumber, info);
        ::close(fd);
        startNotifier();
    }
    // Reached even when no report file could be created, so the signal still ends the process.
    endWithDefaultAction(signalNumber);
}

// Notes what was thrown, then lets SIGABRT write the report.
[[noreturn]] void onTerminate()
{
    // Not in signal context yet, so allocating to demangle is fine here.
    const char* typeName = "unknown";
    // Allocated by the demangler and freed below; when demangling fails, typeName falls back to
    // the mangled name.
    char* demangled = nullptr;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        typeName = demangled != nullptr ? demangled : type->name();
    }
    std::snprintf(terminateReason, sizeof terminateReason, "uncaught exception (%s)", typeName);
    if (std::current_exception()) {
        // Rethrowing is the only way to reach what(); an exception of any other type keeps the
        // reason with just its type name.
        try {
            throw;
        } catch (const std::exception& error) {
            std::snprintf(terminateReason, sizeof terminateReason, "uncaught exception (%s): %s", typeName,
                          error.what());
        } catch (...) {
        }
    } else {
        // With no active exception, terminate was called directly, and this text replaces the
        // type-based one.
        std::snprintf(terminateReason, sizeof terminateReason, "std::terminate called");
    }
    std::free(demangled);
    // abort raises SIGABRT, which onFatalSignal catches, adding terminateReason to the report.
    std::abort();
}

long localTimeOffset(std::time_t at)
{
    std::tm local{};
    // An offset of 0 (plain UTC) is used when localtime_r fails.
    if (::localtime_r(&at, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

void prepareLocalTimeOffsets()
{
    const std::time_t now = std::time(nullptr);
    offsetAtInstall = localTimeOffset(now);
    offsetChangeCount = 0;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid() || !zone.hasTransitions())
        return;
    const QDateTime from = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    for (const QTimeZone::OffsetData& change : zone.transitions(from, from.addYears(yearsOfOffsetChanges))) {
        if (offsetChangeCount == offsetChangeCapacity)
            break;
        // Each offset comes from localtime_r at the moment of the transition, so Qt supplies only
        // the moments.
        const std::int64_t at = change.atUtc.toSecsSinceEpoch();
        // The C library's rules, as for the offset at install.
        offsetChanges[offsetChangeCount++] = {at, localTimeOffset(static_cast<std::time_t>(at))};
    }
}

} // namespace

// On each attempt the name is formatted with that attempt number. O_EXCL makes the open fail with
// EEXIST when the name is already taken, which moves on to the next attempt; any other error gives
// up at once.
int CrashReporter::createReportFile(const char* folder, const CrashTime& when, char* nameOut,
                                    std::size_t nameCapacity)
{
    const std::size_t folderLength = std::strlen(folder);
    if (folderLength >= pathCapacity)
        return -1;
    char path[pathCapacity + 512];
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const std::size_t nameLength = formatCrashReportName(nameOut, nameCapacity, when, attempt);
        // A nameLength of 0 means the name did not fit in nameOut or could not be formatted.
        if (nameLength == 0 || folderLength + nameLength >= sizeof path)
            return -1;
        std::memcpy(path, folder, folderLength);
        // Copies the name together with its NUL, which terminates the path.
        std::memcpy(path + folderLength, nameOut, nameLength + 1);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

QString CrashReporter::programFolder()
{
    // canonicalFilePath resolves the /proc link to the real executable before its folder is taken.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

bool CrashReporter::install(const QString& folder, const QString& notifier)
{
    // A path too long for its buffer makes install fail before any handler is set.
    if (!copyInto(reportFolder, sizeof reportFolder, QFile::encodeName(folder)) ||
        !copyInto(notifierProgram, sizeof notifierProgram, QFile::encodeName(notifier)))
        return false;
    prepareLocalTimeOffsets();

    // The first backtrace() loads its unwinder; do that now, not in a crash.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    stack.ss_flags = 0;
    // If this fails, the handlers still get installed but run on the faulting thread's own stack,
    // which a stack overflow leaves unusable.
    bool installed = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Other signals stay deliverable during the handler; the signal being handled is blocked
    // because SA_NODEFER is not set.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        installed = ::sigaction(signalNumber, &action, nullptr) == 0 && installed;

    std::set_terminate(onTerminate);
    return installed;
}
