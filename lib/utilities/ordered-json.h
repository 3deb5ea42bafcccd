#pragma once

// The JSON type of every record, reply and stored document the app reads or writes.
//
// Objects keep their keys in the order they were read or inserted (what goes over the
// wire and what a stored file holds keeps its order), as nlohmann::ordered_json does.
// Unlike nlohmann's ordered_map, which compares a new key with every earlier key, an
// object past a handful of keys also keeps a hash index of its keys, so reading an
// object with n keys takes time linear in n. The hash is keyed with a random key per
// process, so a server cannot choose keys that all land in one slot.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// A keyed hash of an object key (SipHash-1-3 with a per-process random key).
std::uint64_t jsonKeyHash(std::string_view key) noexcept;

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct IndexedOrderedMap : std::vector<std::pair<const Key, T>, Allocator> {
  using key_type = Key;
  using mapped_type = T;
  using Container = std::vector<std::pair<const Key, T>, Allocator>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  using key_compare = std::equal_to<>;

  // Up to this many keys a search is a plain scan (no index is kept).
  static constexpr size_type kScanLimit = 8;

  IndexedOrderedMap() noexcept(noexcept(Container())) : Container{} {}
  explicit IndexedOrderedMap(const Allocator& alloc) noexcept(noexcept(Container(alloc))) : Container{alloc} {}
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : Container{alloc} {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : Container{alloc} {
    insert(init.begin(), init.end());
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  std::pair<iterator, bool> emplace(KeyType&& key, T&& t) {
    const size_type at = indexOf(std::string_view(key));
    if (at != npos) return {this->begin() + static_cast<std::ptrdiff_t>(at), false};
    Container::emplace_back(std::forward<KeyType>(key), std::forward<T>(t));
    noteAppended();
    return {std::prev(this->end()), true};
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  T& operator[](KeyType&& key) {
    return emplace(std::forward<KeyType>(key), T{}).first->second;
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  const T& operator[](KeyType&& key) const {
    return at(std::forward<KeyType>(key));
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  T& at(KeyType&& key) {
    const size_type i = indexOf(std::string_view(key));
    if (i == npos) throw std::out_of_range("key not found");
    return Container::operator[](i).second;
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  const T& at(KeyType&& key) const {
    const size_type i = indexOf(std::string_view(key));
    if (i == npos) throw std::out_of_range("key not found");
    return Container::operator[](i).second;
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  size_type count(KeyType&& key) const {
    return indexOf(std::string_view(key)) == npos ? 0 : 1;
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  iterator find(KeyType&& key) {
    const size_type i = indexOf(std::string_view(key));
    return i == npos ? this->end() : this->begin() + static_cast<std::ptrdiff_t>(i);
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  const_iterator find(KeyType&& key) const {
    const size_type i = indexOf(std::string_view(key));
    return i == npos ? this->end() : this->begin() + static_cast<std::ptrdiff_t>(i);
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  size_type erase(KeyType&& key) {
    const size_type i = indexOf(std::string_view(key));
    if (i == npos) return 0;
    erase(this->begin() + static_cast<std::ptrdiff_t>(i));
    return 1;
  }

  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }

  iterator erase(iterator first, iterator last) {
    if (first == last) return first;
    const auto removed = std::distance(first, last);
    const auto offset = std::distance(Container::begin(), first);
    // Keys are const: the elements after the gap are built again in place.
    for (auto it = first; std::next(it, removed) != Container::end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, removed))};
    }
    Container::resize(this->size() - static_cast<size_type>(removed));
    rebuildIndex();
    return Container::begin() + offset;
  }

  void clear() noexcept {
    Container::clear();
    slots_.clear();
    indexed_ = 0;
  }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    const size_type i = indexOf(std::string_view(value.first));
    if (i != npos) return {this->begin() + static_cast<std::ptrdiff_t>(i), false};
    Container::push_back(value);
    noteAppended();
    return {std::prev(this->end()), true};
  }
  template <typename InputIt,
            typename = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (auto it = first; it != last; ++it) insert(*it);
  }

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);

  // Open addressing: each slot holds an element's position + 1, or 0 when empty.
  // The table has a power-of-two size of at least twice the number of keys.
  std::vector<std::uint32_t> slots_;
  size_type indexed_ = 0;  // elements [0, indexed_) are in slots_

  bool indexCurrent() const { return !slots_.empty() && indexed_ == this->size(); }

  size_type indexOf(std::string_view key) const {
    if (indexCurrent()) {
      const size_type mask = slots_.size() - 1;
      for (size_type s = static_cast<size_type>(jsonKeyHash(key)) & mask;; s = (s + 1) & mask) {
        const std::uint32_t slot = slots_[s];
        if (slot == 0) return npos;
        if (std::string_view(Container::operator[](slot - 1).first) == key) return slot - 1;
      }
    }
    // Few keys (or an index not kept up to date): a plain scan.
    for (size_type i = 0; i < this->size(); ++i)
      if (std::string_view(Container::operator[](i).first) == key) return i;
    return npos;
  }

  void place(size_type i) {
    const size_type mask = slots_.size() - 1;
    size_type s = static_cast<size_type>(jsonKeyHash(std::string_view(Container::operator[](i).first))) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }

  void rebuildIndex() {
    slots_.clear();
    indexed_ = 0;
    if (this->size() <= kScanLimit) return;
    size_type capacity = 32;
    while (capacity < 2 * this->size()) capacity *= 2;
    slots_.assign(capacity, 0);
    for (size_type i = 0; i < this->size(); ++i) place(i);
    indexed_ = this->size();
  }

  void noteAppended() {
    if (this->size() <= kScanLimit) return;
    if (indexed_ + 1 != this->size() || 2 * this->size() > slots_.size()) {
      rebuildIndex();  // doubles the table: amortised constant per key
      return;
    }
    place(this->size() - 1);
    indexed_ = this->size();
  }
};

using Json = nlohmann::basic_json<IndexedOrderedMap>;

}  // namespace corvane
