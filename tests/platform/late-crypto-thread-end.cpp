// Preloaded into a test's child program: makes a thread that used the crypto
// library end that use as late as a loaded machine may, after the program's
// exit handlers have run. The library's thread destructors wait until the
// exit handler registered here runs, which is after every handler registered
// later (the crypto library's own clean-up among them); the exit then waits
// for them to finish, at most two seconds.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

using Destructor = void (*)(void*);

namespace {

constexpr int capacity = 8;
Destructor originals[capacity];
int wrappedCount;

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
int exiting;
int ending; // thread destructors waiting or running

void deadlineIn(struct timespec* deadline, int seconds)
{
    clock_gettime(CLOCK_REALTIME, deadline);
    deadline->tv_sec += seconds;
}

void endLate(int slot, void* value)
{
    struct timespec deadline;
    deadlineIn(&deadline, 2);
    pthread_mutex_lock(&mutex);
    ++ending;
    pthread_cond_broadcast(&changed);
    while (!exiting && pthread_cond_timedwait(&changed, &mutex, &deadline) == 0) { }
    pthread_mutex_unlock(&mutex);
    originals[slot](value);
    pthread_mutex_lock(&mutex);
    --ending;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
}

#define LATE(n) void late##n(void* value) { endLate(n, value); }
LATE(0) LATE(1) LATE(2) LATE(3) LATE(4) LATE(5) LATE(6) LATE(7)
const Destructor lateDestructors[capacity] = { late0, late1, late2, late3, late4, late5, late6, late7 };

void releaseAtExit()
{
    struct timespec deadline;
    deadlineIn(&deadline, 2);
    pthread_mutex_lock(&mutex);
    exiting = 1;
    pthread_cond_broadcast(&changed);
    while (ending > 0 && pthread_cond_timedwait(&changed, &mutex, &deadline) == 0) { }
    pthread_mutex_unlock(&mutex);
}

__attribute__((constructor)) void registerBeforeTheLibrary() { std::atexit(releaseAtExit); }

bool isCryptoLibraryCode(Destructor destructor)
{
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(destructor), &info) && info.dli_fname
        && std::strstr(info.dli_fname, "libcrypto");
}

} // namespace

extern "C" int pthread_key_create(pthread_key_t* key, Destructor destructor)
{
    using Create = int (*)(pthread_key_t*, Destructor);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_key_create"));
    pthread_mutex_lock(&mutex);
    if (destructor && wrappedCount < capacity && isCryptoLibraryCode(destructor)) {
        originals[wrappedCount] = destructor;
        destructor = lateDestructors[wrappedCount++];
    }
    pthread_mutex_unlock(&mutex);
    return create(key, destructor);
}
