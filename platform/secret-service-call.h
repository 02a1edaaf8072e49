#pragma once
// One bounded call to the desktop's secret service, for secret-service.cpp
// only: it includes libsecret.
#include "platform/secret-service.h"

#include <libsecret/secret.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellowmar::secrets {

template <class T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref<T>>;

struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
// The items of a search, each holding a reference.
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The answer of one asynchronous request, delivered by its callback. A request
// the call stopped waiting for may still deliver later; its slot then frees
// itself instead of writing into a call that is gone.
class AsyncAnswer {
public:
    AsyncAnswer();
    ~AsyncAnswer();
    AsyncAnswer(const AsyncAnswer&) = delete;
    AsyncAnswer& operator=(const AsyncAnswer&) = delete;

    // What the request is started with.
    static void deliver(GObject* source, GAsyncResult* result, gpointer slot);
    gpointer slot() const { return slot_; }

    bool arrived() const;
    GAsyncResult* result() const;

private:
    struct Slot;
    Slot* slot_;
};

// One call to the service ("lookup", "store", "clear"): its own GLib main
// context, the thread's default while the call runs, so that the answers of
// its asynchronous requests are dispatched here and nothing else is; and one
// deadline for all of its steps, unlock prompt included. Every failure is a
// SecretServiceError naming the call; a cancelled `stop` ends every wait at
// once with CancelledError.
class ServiceCall {
public:
    ServiceCall(const char* request, std::chrono::milliseconds answerTime, CancellationToken stop = {});
    ~ServiceCall();
    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;

    [[noreturn]] void fail(SecretServiceProblem problem, const std::string& detail) const;
    // The problem a GLib error stands for: no service on the bus, or a refusal.
    [[noreturn]] void fail(const char* step, const GError* error) const;
    // Takes `error` and fails with it, when there is one.
    void check(const char* step, GError* error) const;

    // Runs this call's context until `done` holds. When the deadline comes
    // first, fails with `late`.
    void waitFor(const std::function<bool()>& done, const char* step, SecretServiceProblem late = SecretServiceProblem::refused);
    void waitFor(const AsyncAnswer& answer, const char* step, SecretServiceProblem late = SecretServiceProblem::refused);

    // The session's secret service, with a session for transferring secrets.
    SecretService* service();
    // Every item of the schema with `attributes`, locked or not, in every
    // collection.
    ItemList search(const SecretSchema* schema, GHashTable* attributes, SecretSearchFlags flags);
    // Unlocks the objects (items or collections) at these paths, through the
    // service's prompt when it wants one. Fails as refused unless every one
    // of them ends unlocked.
    void unlock(const std::vector<std::string>& paths);

private:
    // The paths the service unlocked after its prompt.
    std::vector<std::string> runPrompt(const std::string& prompt);

    // What a cancellation on another thread hands over: the flag, and the
    // context whose wait it wakes.
    struct Stop;

    const char* request_;
    std::shared_ptr<Stop> stop_;
    CancellationRegistration stopRegistration_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds answerTime_;
    GMainContext* context_;
    GObjectHandle<SecretService> service_;
};

} // namespace pellowmar::secrets
