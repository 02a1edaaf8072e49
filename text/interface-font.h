#pragma once
#include "text/ui-language.h"

#include <optional>
#include <string>

namespace pellowmar {

// The weights the views ask fonts in.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// A face put behind the interface font for the characters it lacks.
struct CascadeFace {
    std::string family;           // a font family name as fontconfig knows it
    FontWeight weight = FontWeight::regular;

    bool operator==(const CascadeFace&) const = default;
};

// How the interface text of one language is set: the system's monospaced font
// at the asked size and weight, with a CJK face cascaded behind it where the
// language needs one. The views get the Qt font from platform/interface-qfont.h
// (the fixed system font first, the cascade face second; the fixed font alone
// when the cascade face is not installed).
struct InterfaceFont {
    static constexpr const char* monospacedFamily = "monospace";
    double pointSize = 13;
    FontWeight weight = FontWeight::regular;
    std::optional<CascadeFace> cascade;

    bool operator==(const InterfaceFont&) const = default;
};

// The interface font of `language`. Latin letters and digits always come from
// the monospaced font; Chinese, Japanese and Korean from a Noto CJK face of the
// language's own glyph forms (the desktop's generic fallback would often pick the
// glyphs of another CJK locale). The CJK faces come in regular and bold, so
// semibold and heavier weights take the bold face.
InterfaceFont interfaceFont(UILanguage language, double pointSize, FontWeight weight);

// The interface font of UILanguage::current(), which every view asks for each
// text style, so that all texts of a run use the language's font.
InterfaceFont uiFont(double pointSize, FontWeight weight);

} // namespace pellowmar
