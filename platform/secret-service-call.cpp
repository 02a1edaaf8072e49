/*
 * Runs the steps of one call to the secret service as blocking code over libsecret's and GDBus's
 * asynchronous requests. ServiceCall owns a private GLib main context, pushed as the thread
 * default, so each request's callback, AsyncAnswer::deliver, is dispatched there. waitFor then
 * spins that context until the answer arrives, the shared deadline passes or the cancellation
 * token fires. service() connects on first use and is reused by search, unlock and runPrompt;
 * unlock hands over to runPrompt when the service asks for a prompt. fail and check turn GLib
 * errors into SecretServiceError.
 */
#include "platform/secret-service-call.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace pellowmar::secrets {

namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorFree>;

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantHandle = std::unique_ptr<GVariant, VariantUnref>;

std::string messageOf(const GError* error)
{
    return error && error->message ? error->message : "no answer";
}

// Errors that mean nobody answers for secrets: no bus, no owner of the
// service's name and none that the bus could start.
bool meansNoService(const GError* error)
{
    // A null error never counts as a missing service. A closed GIO connection does count, and any
    // other GIO error is treated as a refusal by fail.
    if (!error)
        return false;
    if (error->domain == G_IO_ERROR)
        return error->code == G_IO_ERROR_CLOSED;
    if (error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        return true;
    default:
        return false;
    }
}

std::vector<std::string> objectPaths(GVariant* array)
{
    std::vector<std::string> paths;
    GVariantIter iter;
    // The "&o" format borrows each path from the array, so every path is copied into a std::string
    // before the caller releases the array.
    g_variant_iter_init(&iter, array);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "&o", &path))
        paths.emplace_back(path);
    return paths;
}

// What the service's prompt reported, written by its "Completed" signal. GLib
// owns it from the subscription on and frees it once the subscription is gone.
struct PromptOutcome {
    bool completed = false;
    bool dismissed = false;
    std::vector<std::string> unlocked;

    // Only the first Completed signal with the (bv) signature counts; later ones and malformed
    // ones are ignored. The unlocked paths are kept only when the prompt was not dismissed and its
    // result is an array of object paths.
    static void completedSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
        GVariant* parameters, gpointer data)
    {
        auto* outcome = static_cast<PromptOutcome*>(data);
        if (outcome->completed || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)")))
            return;
        gboolean dismissed = FALSE;
        GVariant* rawResult = nullptr;
        g_variant_get(parameters, "(bv)", &dismissed, &rawResult);
        const VariantHandle result(rawResult);
        outcome->completed = true;
        outcome->dismissed = dismissed;
        if (!dismissed && g_variant_is_of_type(result.get(), G_VARIANT_TYPE("ao")))
            outcome->unlocked = objectPaths(result.get());
    }
    // This is the destroy notify of the subscription, so outcome stays valid until the Unsubscribe
    // guard in runPrompt removes the subscription.
    static void free(gpointer data) { delete static_cast<PromptOutcome*>(data); }
};

constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* promptInterface = "org.freedesktop.Secret.Prompt";

} // namespace

// The slot can outlive its AsyncAnswer. Whichever of the destructor and deliver runs second
// deletes it.
struct AsyncAnswer::Slot {
    GAsyncResult* result = nullptr;
    bool abandoned = false;
};

AsyncAnswer::AsyncAnswer()
    : slot_(new Slot)
{
}

// With a result in hand the request is finished and the slot is freed here. Otherwise the callback
// is still pending, and it frees the slot when it fires.
AsyncAnswer::~AsyncAnswer()
{
    if (slot_->result) {
        g_object_unref(slot_->result);
        delete slot_;
    } else {
        slot_->abandoned = true;
    }
}

void AsyncAnswer::deliver(GObject*, GAsyncResult* result, gpointer data)
{
    auto* slot = static_cast<Slot*>(data);
    if (slot->abandoned) {
        delete slot;
        return;
    }
    // The callback only borrows the result, so deliver takes its own reference before the result
    // is read after the wait.
    slot->result = G_ASYNC_RESULT(g_object_ref(result));
}

bool AsyncAnswer::arrived() const { return slot_->result != nullptr; }
GAsyncResult* AsyncAnswer::result() const { return slot_->result; }

// Shared through shared_ptr with the cancellation callback, which may run on another thread. It
// holds its own context reference so that waking the context never touches a freed context.
struct ServiceCall::Stop {
    explicit Stop(GMainContext* waitingContext)
        : context(g_main_context_ref(waitingContext))
    {
    }
    ~Stop() { g_main_context_unref(context); }
    Stop(const Stop&) = delete;
    Stop& operator=(const Stop&) = delete;

    std::atomic<bool> stopped {false};
    GMainContext* context;
};

ServiceCall::ServiceCall(const char* request, std::chrono::milliseconds answerTime, CancellationToken stop)
    : request_(request)
    , deadline_(std::chrono::steady_clock::now() + answerTime)
    , answerTime_(answerTime)
    , context_(g_main_context_new())
{
    // The context is pushed before any request starts, so GIO attaches the requests' callbacks to
    // it and not to the thread's previous default.
    g_main_context_push_thread_default(context_);
    stop_ = std::make_shared<Stop>(context_);
    // This callback only sets the atomic flag and wakes the context, so that a blocked
    // g_main_context_iteration in waitFor returns and sees the flag.
    stopRegistration_ = stop.onCancel([state = stop_] {
        state->stopped = true;
        g_main_context_wakeup(state->context);
    });
}

ServiceCall::~ServiceCall()
{
    // The registration is dropped first, so no cancellation arrives while the context is drained
    // and released.
    stopRegistration_ = CancellationRegistration();
    service_.reset();
    // What is already queued here (answers that came too late, the ends of
    // signal subscriptions) is delivered before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    // The pop must pair with the push in the constructor on the same thread, because
    // thread-default contexts form a stack.
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

void ServiceCall::fail(SecretServiceProblem problem, const std::string& detail) const
{
    throw SecretServiceError(request_, problem, detail);
}

void ServiceCall::fail(const char* step, const GError* error) const
{
    // For example, a search whose service name has no owner throws noService with the detail
    // "search: " followed by the GLib message.
    fail(meansNoService(error) ? SecretServiceProblem::noService : SecretServiceProblem::refused,
        std::string(step) + ": " + messageOf(error));
}

void ServiceCall::check(const char* step, GError* error) const
{
    // The handle owns the error, so it is freed even though fail throws.
    const ErrorHandle owned(error);
    if (owned)
        fail(step, owned.get());
}

void ServiceCall::waitFor(const std::function<bool()>& done, const char* step, SecretServiceProblem late)
{
    bool expired = false;
    // The timer gets only what remains of the deadline shared by all steps. With 5000 ms of answer
    // time and 3200 ms already spent, it fires after 1800 ms; a deadline already past clamps to 0
    // instead of wrapping the unsigned interval.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    GSource* timer = g_timeout_source_new(guint(std::max<std::int64_t>(0, left.count())));
    // The captureless lambda converts to the C callback. It writes into the local `expired`, and
    // the source is destroyed below, before this frame returns.
    g_source_set_callback(timer, [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &expired, nullptr);
    g_source_attach(timer, context_);
    // A blocking iteration returns after each dispatch, including the wakeup from a cancellation,
    // so all three conditions are checked again.
    while (!done() && !expired && !stop_->stopped)
        g_main_context_iteration(context_, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    // Cancellation wins only while the answer is still missing; an answer that arrived alongside a
    // stop is kept.
    if (stop_->stopped && !done())
        throw CancelledError();
    if (!done())
        fail(late, std::string(step) + ": no answer within " + std::to_string(answerTime_.count()) + " ms");
}

void ServiceCall::waitFor(const AsyncAnswer& answer, const char* step, SecretServiceProblem late)
{
    waitFor([&answer] { return answer.arrived(); }, step, late);
}

SecretService* ServiceCall::service()
{
    if (service_)
        return service_.get();
    AsyncAnswer answer;
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, &AsyncAnswer::deliver, answer.slot());
    // Failing to connect in time is reported as noService, not as refused.
    waitFor(answer, "connect", SecretServiceProblem::noService);
    GError* rawError = nullptr;
    service_.reset(secret_service_get_finish(answer.result(), &rawError));
    const ErrorHandle error(rawError);
    // Whatever keeps us from the service at all means there is none to use.
    if (!service_)
        fail(SecretServiceProblem::noService, "connect: " + messageOf(error.get()));
    return service_.get();
}

ItemList ServiceCall::search(const SecretSchema* schema, GHashTable* attributes, SecretSearchFlags flags)
{
    SecretService* secrets = service();
    AsyncAnswer answer;
    // SECRET_SEARCH_ALL is always added so that every matching item comes back, not only the
    // first.
    secret_service_search(secrets, schema, attributes, SecretSearchFlags(flags | SECRET_SEARCH_ALL), nullptr,
        &AsyncAnswer::deliver, answer.slot());
    waitFor(answer, "search");
    GError* rawError = nullptr;
    ItemList items(secret_service_search_finish(secrets, answer.result(), &rawError));
    check("search", rawError);
    return items;
}

void ServiceCall::unlock(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    GDBusProxy* proxy = G_DBUS_PROXY(service());
    std::vector<const gchar*> objects;
    for (const std::string& path : paths)
        objects.push_back(path.c_str());
    // The "^ao" format takes a null-terminated array of strings.
    objects.push_back(nullptr);

    // Asked directly rather than through libsecret, whose own prompt handling
    // cannot be bounded: cancelling it dismisses the prompt, which ends the
    // keyring daemon of some desktops, and its wait has no time limit.
    AsyncAnswer answer;
    // A timeout of -1 is GDBus's default; the bound that matters is waitFor's deadline.
    g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
        g_dbus_proxy_get_object_path(proxy), serviceInterface, "Unlock", g_variant_new("(^ao)", objects.data()),
        G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &AsyncAnswer::deliver, answer.slot());
    waitFor(answer, "unlock");
    GError* rawError = nullptr;
    const VariantHandle reply(
        g_dbus_connection_call_finish(g_dbus_proxy_get_connection(proxy), answer.result(), &rawError));
    check("unlock", rawError);
    GVariant* rawUnlocked = nullptr;
    const gchar* prompt = nullptr;
    // The reply lists the paths unlocked without a prompt, plus a prompt path, where "/" means no
    // prompt. The "&o" format borrows the prompt path from reply, which lives until the method
    // returns.
    g_variant_get(reply.get(), "(@ao&o)", &rawUnlocked, &prompt);
    const VariantHandle unlockedNow(rawUnlocked);

    std::set<std::string> unlocked;
    for (std::string& path : objectPaths(unlockedNow.get()))
        unlocked.insert(std::move(path));
    if (std::string_view(prompt) != "/") {
        for (std::string& path : runPrompt(prompt))
            unlocked.insert(std::move(path));
    }
    // Every requested path must appear among those unlocked directly or through the prompt. For
    // example, asking for two items when the prompt unlocks only one fails and names the other.
    for (const std::string& path : paths) {
        if (!unlocked.contains(path))
            fail(SecretServiceProblem::refused, "unlock: " + path + " stayed locked");
    }
}

std::vector<std::string> ServiceCall::runPrompt(const std::string& prompt)
{
    GDBusProxy* proxy = G_DBUS_PROXY(service());
    GDBusConnection* bus = g_dbus_proxy_get_connection(proxy);
    const gchar* name = g_dbus_proxy_get_name(proxy);
    auto* outcome = new PromptOutcome;
    // The subscription is made before Prompt is called, so a Completed signal sent right after the
    // call is not missed. It is filtered to the service's name and the prompt's object path.
    const guint subscription = g_dbus_connection_signal_subscribe(bus, name, promptInterface, "Completed",
        prompt.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PromptOutcome::completedSignal, outcome,
        &PromptOutcome::free);
    // The guard unsubscribes on every exit, exceptions included, and GLib then frees outcome
    // through PromptOutcome::free.
    struct Unsubscribe {
        GDBusConnection* bus;
        guint subscription;
        ~Unsubscribe() { g_dbus_connection_signal_unsubscribe(bus, subscription); }
    } unsubscribe { bus, subscription };

    // No window to be transient for: the app's window is not ours to name here.
    AsyncAnswer shown;
    g_dbus_connection_call(bus, name, prompt.c_str(), promptInterface, "Prompt", g_variant_new("(s)", ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &AsyncAnswer::deliver, shown.slot());
    // This first wait ends on either the Prompt call's reply or an early Completed signal. Both
    // waits count against the same deadline.
    waitFor([&] { return shown.arrived() || outcome->completed; }, "unlock prompt");
    if (shown.arrived()) {
        GError* rawError = nullptr;
        const VariantHandle reply(g_dbus_connection_call_finish(bus, shown.result(), &rawError));
        const ErrorHandle error(rawError);
        // An error from the Prompt call is fatal only when Completed has not already arrived,
        // since a completed prompt settles the outcome anyway.
        if (error && !outcome->completed)
            fail("unlock prompt", error.get());
    }
    // A prompt left open past the deadline stays on screen: dismissing it
    // from here would end the keyring daemon of some desktops.
    waitFor([&] { return outcome->completed; }, "unlock prompt");
    // A dismissed prompt is reported as a refusal.
    if (outcome->dismissed)
        fail(SecretServiceProblem::refused, "unlock prompt: dismissed");
    return outcome->unlocked;
}

} // namespace pellowmar::secrets
