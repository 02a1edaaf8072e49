#pragma once
// Every way detection can fail to find the arrangement on the desktop. Each
// case carries a short title and a longer hint telling the user what to do;
// both follow the interface language in force when they are shown.
#include "base/error.h"
#include "content/grid-size.h"
#include "detection/tile-match.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellowmar {

class UILanguage;

class GalleryAlignmentError : public LocalizedError {
public:
    enum class RecognitionCode {
        repeatedReading, // "E201": two tiles read the same slot
        incompleteReading, // "E202": the tiles read do not add up to the grid
    };
    static std::string_view code(RecognitionCode code);

    // Slot lists are 0-based.
    struct Missing {
        std::vector<int> slotList; // ascending
        bool operator==(const Missing&) const = default;
    };
    struct Extra {
        int expected = 0;
        int actual = 0;
        bool operator==(const Extra&) const = default;
    };
    struct Fewer {
        int expected = 0;
        int actual = 0;
        bool operator==(const Fewer&) const = default;
    };
    struct Content {
        std::vector<int> slotList;
        bool operator==(const Content&) const = default;
    };
    struct Irregular {
        GridSize grid;
        bool operator==(const Irregular&) const = default;
    };
    struct Layout {
        GridSize expected;
        GridSize actual;
        bool operator==(const Layout&) const = default;
    };
    struct Unavailable {
        std::string text;
        bool operator==(const Unavailable&) const = default;
    };
    struct DuplicateNumbers {
        std::vector<int> slotList;
        bool operator==(const DuplicateNumbers&) const = default;
    };
    struct Unnumbered {
        int count = 0;
        bool operator==(const Unnumbered&) const = default;
    };
    struct Displays {
        int count = 0;
        bool operator==(const Displays&) const = default;
    };
    struct Recognition {
        RecognitionCode code = RecognitionCode::repeatedReading;
        bool operator==(const Recognition&) const = default;
    };
    struct Size {
        bool operator==(const Size&) const = default;
    };
    struct Unsupported {
        bool operator==(const Unsupported&) const = default;
    };
    struct Covered {
        // The widget windows found under the cover, where they stood: what is
        // watched to check again once they are uncovered. Empty when unknown.
        std::vector<TileMatch> tiles;
        bool operator==(const Covered&) const = default;
    };
    struct Obscured {
        bool operator==(const Obscured&) const = default;
    };
    struct Changed {
        bool operator==(const Changed&) const = default;
    };
    struct Permission {
        bool operator==(const Permission&) const = default;
    };

    using Case = std::variant<Missing, Extra, Fewer, Content, Irregular, Layout, Unavailable, DuplicateNumbers,
        Unnumbered, Displays, Recognition, Size, Unsupported, Covered, Obscured, Changed, Permission>;

    explicit GalleryAlignmentError(Case reason);

    const Case& reason() const { return reason_; }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&reason_);
    }
    bool operator==(const GalleryAlignmentError& other) const { return reason_ == other.reason_; }

    // The short title and the instruction, in the given or the current language.
    std::string title(UILanguage language) const;
    std::string title() const;
    std::string hint(UILanguage language) const;
    std::string hint() const;
    // Title, " · ", hint.
    std::string description() const override;

private:
    Case reason_;
};

} // namespace pellowmar
