#pragma once
// Appending to a list in one pass: the elements are made as vector::insert
// constructs them in place, after one capacity check, with no zero-filled
// room to overwrite; the list grows geometrically.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace kelvview::ui::vector::vector_append {

// Makes room for n more elements with geometric growth, so a list grows at
// most once per operation and appending stays linear overall.
template <typename T>
void reserve_more(std::vector<T>& v, size_t n) {
  if (v.capacity() - v.size() < n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}

// A list read as make(element) values: handed to vector::insert, which
// builds each one in place in one pass after a single capacity check.
template <typename T, typename V, typename Make>
class MadeFrom {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  MadeFrom(const V* at, const Make* make) : at_(at), make_(make) {}
  T operator*() const { return (*make_)(*at_); }
  MadeFrom& operator++() {
    ++at_;
    return *this;
  }
  MadeFrom operator++(int) {
    MadeFrom was = *this;
    ++at_;
    return was;
  }
  bool operator==(const MadeFrom& o) const { return at_ == o.at_; }

 private:
  const V* at_;
  const Make* make_;
};

// Appends make(v) for every v of src to out.
template <typename T, typename V, typename Make>
void append_made(std::vector<T>& out, const std::vector<V>& src, const Make& make) {
  const V* v = src.data();
  out.insert(out.end(), MadeFrom<T, V, Make>(v, &make),
             MadeFrom<T, V, Make>(v + src.size(), &make));
}

}  // namespace kelvview::ui::vector::vector_append
