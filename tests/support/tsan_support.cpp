// Linked into the ThreadSanitizer test program only.
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

// Qt is not built with the sanitizer and synchronises its own threads in ways it cannot see:
// only calls made from our code are checked. A report fails the test.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1 ignore_noninstrumented_modules=1"; }

// The plain "Windows" style paints without the pixmap work that Qt spreads over its own thread
// pool (set before the application object is made).
__attribute__((constructor)) static void UsePlainStyle() { setenv("QT_STYLE_OVERRIDE", "Windows", 0); }

// The sanitizer of this compiler does not see pthread_mutex_clocklock, which
// std::timed_mutex and std::recursive_timed_mutex use for their timed waits, so a mutex taken
// that way looks unlocked to it. Taking such a lock through pthread_mutex_timedlock (which it
// does see), with the deadline moved to the realtime clock, keeps its reports true.
extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
    if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, deadline);
    timespec now{}, real{};
    clock_gettime(clock, &now);
    clock_gettime(CLOCK_REALTIME, &real);
    long long left = (static_cast<long long>(deadline->tv_sec) - now.tv_sec) * 1000000000LL +
                     (deadline->tv_nsec - now.tv_nsec);
    if (left < 0) left = 0;
    const long long at = static_cast<long long>(real.tv_sec) * 1000000000LL + real.tv_nsec + left;
    const timespec until{static_cast<time_t>(at / 1000000000LL), static_cast<long>(at % 1000000000LL)};
    return pthread_mutex_timedlock(mutex, &until);
}
