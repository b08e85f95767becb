// Small stateless helpers shared across the game: vectors, components, lists, texts, countdowns
// and comparisons.
//
//   Vector3Extensions     OnlyY/OnlyX/OnlyZ/ZeroY, Distance, DistanceXZ, LerpTo
//   ComponentExtensions   Tr, TPos
//   ListExtensions        Shuffle (cryptographic Fisher-Yates)
//   TextExtensions        SetTxt over ITextElement
//   DateTimeExtensions    ToStr (countdown text)
//   ExtensionMethods      Is, IndexOf
// Each group is a namespace, so callers may write `using namespace shopvale::Vector3Extensions;`.
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"

namespace shopvale {

// Anything that shows a line of text; the screen UI's text labels implement it.
class ITextElement {
  public:
    virtual ~ITextElement() = default;
    virtual void SetText(std::string text) = 0;
};

namespace Vector3Extensions {

constexpr sv::Vector3 OnlyY(sv::Vector3 pos) {
    return {0, pos.y, 0};
}
constexpr sv::Vector3 OnlyX(sv::Vector3 pos) {
    return {pos.x, 0, 0};
}
constexpr sv::Vector3 OnlyZ(sv::Vector3 pos) {
    return {0, 0, pos.z};
}
// A height as a vector: (0, y, 0).
constexpr sv::Vector3 ZeroY(float y) {
    return {0, y, 0};
}

// Euclidean distance in 3D, world units.
float Distance(sv::Vector3 vec1, sv::Vector3 vec2);
// Distance in the horizontal plane (y ignored), world units.
float DistanceXZ(sv::Vector3 vector, sv::Vector3 vector2);
// from + (to - from) * t with t = time clamped to [0, 1]: t <= 0 gives `from`, t >= 1 gives `to`.
sv::Vector3 LerpTo(sv::Vector3 from, sv::Vector3 to, float time);
// Normalised linear interpolation of two rotations, the short way round; `time` is not clamped.
sv::Quaternion LerpTo(sv::Quaternion from, sv::Quaternion to, float time);

}  // namespace Vector3Extensions

namespace ComponentExtensions {

// The component's transform. `o` must not be null.
sv::Transform* Tr(const sv::Component* o);
// The component's world position. `o` must not be null.
sv::Vector3 TPos(const sv::Component* o);

}  // namespace ComponentExtensions

namespace ListExtensions {

// Shuffles `list` in place and returns it, drawing bytes from `nextByte`.
//
// Fisher-Yates from the back: while n > 1, draw a byte b, drawing again while
// b >= n * floor(255 / n) so that every residue is equally likely; k = b mod n; n = n - 1;
// swap the elements at k and n. Lists of 0 or 1 element draw nothing.
//
// The store's lists stay far below 256 elements. A longer list draws each number from as many
// bytes as it needs (w bytes, read most significant first, as a value v below 256^w, drawing
// again while v >= n * floor((256^w - 1) / n)), which is the same rule with w = 1.
template <class T>
std::vector<T>& Shuffle(std::vector<T>& list, const std::function<uint8_t()>& nextByte) {
    size_t n = list.size();
    while (n > 1) {
        size_t width = 1;
        uint64_t maxValue = 0xFF;  // 256^width - 1
        while (maxValue < n) {
            ++width;
            maxValue = width == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
        }
        const uint64_t limit = uint64_t(n) * (maxValue / n);
        uint64_t v;
        do {
            v = 0;
            for (size_t i = 0; i < width; ++i) v = (v << 8) | nextByte();
        } while (v >= limit);
        const size_t k = static_cast<size_t>(v % n);
        --n;
        using std::swap;
        swap(list[k], list[n]);
    }
    return list;
}

// Shuffles `list` in place with the cryptographic byte source (never the seeded game source, so a
// player cannot predict it) and returns it.
template <class T>
std::vector<T>& Shuffle(std::vector<T>& list) {
    return Shuffle(list, std::function<uint8_t()>(&sv::Random::CryptoByte));
}

}  // namespace ListExtensions

namespace TextExtensions {

// Shows `value` on the element; does nothing when the element is missing.
void SetTxt(ITextElement* text, std::string value);

}  // namespace TextExtensions

namespace DateTimeExtensions {

// Countdown text from the hour, minute and second parts of a time span:
//   hours > 0     "hh:mm:ss"   01:05:09
//   minutes > 0   "mm:ss"      05:09
//   otherwise     "ss" + "s"   09s
// Fractions of a second are cut off (59.9 s shows 59s) and whole days are not shown (25 h shows
// 01:00:00). A negative or not-a-number span shows 00s.
std::string ToStr(std::chrono::duration<double> span);

}  // namespace DateTimeExtensions

namespace ExtensionMethods {

// True when `self` compares equal to `comparable` under three-way comparison (an unordered
// result, such as a NaN, is not equal). The constraint is spelled out because the browser's C++
// library has no std::three_way_comparable_with.
template <class T, class U>
requires requires(const T& a, const U& b) { a <=> b; }
bool Is(const T& self, const U& comparable) {
    return (self <=> comparable) == 0;
}

// Position of the first element equal to `elementToFind` (value equality), or -1.
template <std::ranges::input_range R, class T>
int IndexOf(const R& self, const T& elementToFind) {
    int i = 0;
    for (const auto& element : self) {
        if (element == elementToFind) return i;
        ++i;
    }
    return -1;
}

}  // namespace ExtensionMethods

}  // namespace shopvale
