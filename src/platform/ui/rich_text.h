// Inline sprite tags in screen text: "2,500<sprite=0>" is the text "2,500" followed by sprite 0 of
// the text sprite set (the coin). The tag is exactly "<sprite=N>" with N a decimal index (1 to 3
// digits); anything else that looks like a tag ("<sprite=>", "<sprite=a>", "<b>") is plain text.
//
// ForEachRichRun walks a string as runs without allocating: text runs (views into the string)
// and sprite runs (their index), in order; empty text runs are skipped.
#pragma once

#include <cstddef>
#include <string_view>

namespace sv {

// The sprites a text can show. Index 0 is the coin; other indices draw nothing.
inline constexpr int kCoinSprite = 0;

struct RichRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string_view text;  // Text runs
    int sprite = -1;        // Sprite runs
};

// Parses a tag at the start of `s`; returns its length (0 when `s` does not start with one) and
// the index in `sprite`.
size_t ParseSpriteTag(std::string_view s, int& sprite);

template <class Fn>
void ForEachRichRun(std::string_view s, Fn&& fn) {
    size_t start = 0, i = 0;
    while (i < s.size()) {
        int sprite = -1;
        const size_t tag = s[i] == '<' ? ParseSpriteTag(s.substr(i), sprite) : 0;
        if (tag == 0) {
            ++i;
            continue;
        }
        if (i > start) fn(RichRun{RichRun::Kind::Text, s.substr(start, i - start), -1});
        fn(RichRun{RichRun::Kind::Sprite, {}, sprite});
        i += tag;
        start = i;
    }
    if (start < s.size()) fn(RichRun{RichRun::Kind::Text, s.substr(start), -1});
}

// The text with every sprite tag removed (what a reader without icons sees).
template <class Out>
void AppendPlainText(std::string_view s, Out& out) {
    ForEachRichRun(s, [&](const RichRun& r) {
        if (r.kind == RichRun::Kind::Text) out.append(r.text.data(), r.text.size());
    });
}

}  // namespace sv
