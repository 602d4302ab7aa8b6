// A wall clock that a test can step: preloaded into a process, it moves
// CLOCK_REALTIME (and its coarse form), gettimeofday and time by the seconds
// written in the file that QUVIX_WALL_CLOCK_SHIFT_FILE names ("%p" in it
// stands for the process id), read again at every call, as a time service
// or a user setting the clock steps it. Steady clocks run on untouched.
// Without the variable or the file the clock is the machine's.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#define QUVIX_EXPORT __attribute__((visibility("default")))

// The file's path for this process; 0 when none is set or it does not fit.
QUVIX_EXPORT int quvixWallClockShiftFile(char* out, size_t capacity)
{
    const char* pattern = getenv("QUVIX_WALL_CLOCK_SHIFT_FILE");
    if (pattern == NULL || *pattern == '\0' || capacity == 0)
        return 0;
    size_t at = 0;
    for (const char* c = pattern; *c != '\0'; ++c) {
        char pid[24];
        const char* piece = c;
        size_t length = 1;
        if (c[0] == '%' && c[1] == 'p') {
            length = (size_t)snprintf(pid, sizeof pid, "%ld", (long)getpid());
            piece = pid;
            ++c;
        }
        if (at + length >= capacity)
            return 0;
        memcpy(out + at, piece, length);
        at += length;
    }
    out[at] = '\0';
    return 1;
}

static long long shiftSeconds(void)
{
    char path[4096];
    if (!quvixWallClockShiftFile(path, sizeof path))
        return 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return strtoll(text, NULL, 10);
}

// The kernel's own call: nothing to look up, and safe before any constructor.
static int machineClock(clockid_t clock, struct timespec* now)
{
    return (int)syscall(SYS_clock_gettime, clock, now);
}

QUVIX_EXPORT int clock_gettime(clockid_t clock, struct timespec* now)
{
    const int result = machineClock(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += (time_t)shiftSeconds();
    return result;
}

QUVIX_EXPORT int gettimeofday(struct timeval* now, void* zone)
{
    (void)zone;
    struct timespec wall;
    const int result = clock_gettime(CLOCK_REALTIME, &wall);
    if (result == 0) {
        now->tv_sec = wall.tv_sec;
        now->tv_usec = (suseconds_t)(wall.tv_nsec / 1000);
    }
    return result;
}

QUVIX_EXPORT time_t time(time_t* out)
{
    struct timespec wall;
    if (clock_gettime(CLOCK_REALTIME, &wall) != 0)
        return (time_t)-1;
    if (out != NULL)
        *out = wall.tv_sec;
    return wall.tv_sec;
}
