/*
 * Decides from environment variables whether the session is X11, and gives the refusal text
 * otherwise. isX11Session reads through a passed reader, and processEnvironment serves it the live
 * process's variables.
 */
#include "app/desktop-session.h"

#include "text/copy.h"

#include <cstdlib>

namespace pellowmar {

bool isX11Session(const EnvironmentReader& environment)
{
    const auto display = environment("DISPLAY");
    if (!display || display->empty())
        return false;
    const auto type = environment("XDG_SESSION_TYPE");
    // A declared Wayland session is refused even when DISPLAY is set.
    if (type && *type == "wayland")
        return false;
    const auto wayland = environment("WAYLAND_DISPLAY");
    return !wayland || wayland->empty();
}

std::optional<std::string> processEnvironment(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::string nonX11SessionMessage()
{
    return Copy::text("pellowmar 需要 X11 桌面会话。请登录 X11 会话后再打开 pellowmar。", UILanguage::current());
}

} // namespace pellowmar
