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

#include <algorithm>
#include <compare>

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

// The object type of `Json`. It holds its members in a vector and offers only the
// operations that keep the key index true: keys cannot be changed in place (an
// element's key is const) and members are added and removed only through the map.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap {
  using Container = std::vector<std::pair<const Key, T>, Allocator>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using allocator_type = Allocator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = typename Container::reference;
  using const_reference = typename Container::const_reference;
  using pointer = typename Container::pointer;
  using const_pointer = typename Container::const_pointer;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reverse_iterator = typename Container::reverse_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;
  using key_compare = std::equal_to<>;

  // Up to this many keys a search is a plain scan (no index is kept).
  static constexpr size_type kScanLimit = 8;

  IndexedOrderedMap() noexcept(noexcept(Container())) = default;
  explicit IndexedOrderedMap(const Allocator& alloc) noexcept(noexcept(Container(alloc))) : items_(alloc) {}
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator()) : items_(alloc) {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator()) : items_(alloc) {
    insert(init.begin(), init.end());
  }

  // Members in order. An element's key is const; its value may be changed in place.
  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.cbegin(); }
  const_iterator cend() const noexcept { return items_.cend(); }
  reverse_iterator rbegin() noexcept { return items_.rbegin(); }
  reverse_iterator rend() noexcept { return items_.rend(); }
  const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
  const_reverse_iterator rend() const noexcept { return items_.rend(); }

  size_type size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  size_type max_size() const noexcept { return items_.max_size(); }
  // (nlohmann takes a container with a capacity for one that moves its members.)
  size_type capacity() const noexcept { return items_.capacity(); }
  allocator_type get_allocator() const noexcept { return items_.get_allocator(); }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  std::pair<iterator, bool> emplace(KeyType&& key, T&& t) {
    const size_type at = indexOf(std::string_view(key));
    if (at != npos) return {begin() + static_cast<difference_type>(at), false};
    if (items_.size() == items_.capacity() && holds(t)) {
      T value(std::move(t));  // a member's own value, about to be moved by the growth
      makeRoom();
      items_.emplace_back(std::forward<KeyType>(key), std::move(value));
    } else {
      makeRoom();
      items_.emplace_back(std::forward<KeyType>(key), std::forward<T>(t));
    }
    noteAppended();
    return {std::prev(end()), true};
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
    return items_[i].second;
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  const T& at(KeyType&& key) const {
    const size_type i = indexOf(std::string_view(key));
    if (i == npos) throw std::out_of_range("key not found");
    return items_[i].second;
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  size_type count(KeyType&& key) const {
    return indexOf(std::string_view(key)) == npos ? 0 : 1;
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  bool contains(KeyType&& key) const {
    return indexOf(std::string_view(key)) != npos;
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  iterator find(KeyType&& key) {
    const size_type i = indexOf(std::string_view(key));
    return i == npos ? end() : begin() + static_cast<difference_type>(i);
  }
  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  const_iterator find(KeyType&& key) const {
    const size_type i = indexOf(std::string_view(key));
    return i == npos ? end() : begin() + static_cast<difference_type>(i);
  }

  template <class KeyType, std::enable_if_t<std::is_constructible_v<std::string_view, KeyType&&>, int> = 0>
  size_type erase(KeyType&& key) {
    const size_type i = indexOf(std::string_view(key));
    if (i == npos) return 0;
    erase(begin() + static_cast<difference_type>(i));
    return 1;
  }

  iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }

  iterator erase(const_iterator first, const_iterator last) {
    const auto offset = std::distance(cbegin(), first);
    const auto removed = std::distance(first, last);
    if (removed == 0) return begin() + offset;
    // Keys are const: the elements after the gap are built again in place.
    for (auto it = begin() + offset; std::next(it, removed) != end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, removed))};
    }
    items_.resize(items_.size() - static_cast<size_type>(removed));
    rebuildIndex();
    return begin() + offset;
  }

  void clear() noexcept {
    items_.clear();
    slots_.clear();
    indexed_ = 0;
  }

  std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
  std::pair<iterator, bool> insert(const value_type& value) {
    const size_type i = indexOf(std::string_view(value.first));
    if (i != npos) return {begin() + static_cast<difference_type>(i), false};
    makeRoom();
    items_.push_back(value);
    noteAppended();
    return {std::prev(end()), true};
  }
  template <typename InputIt, typename = std::enable_if_t<std::is_convertible_v<
                                  typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (auto it = first; it != last; ++it) insert(*it);
  }

  void swap(IndexedOrderedMap& other) noexcept {
    items_.swap(other.items_);
    slots_.swap(other.slots_);
    std::swap(indexed_, other.indexed_);
  }
  friend void swap(IndexedOrderedMap& a, IndexedOrderedMap& b) noexcept { a.swap(b); }

  friend bool operator==(const IndexedOrderedMap& a, const IndexedOrderedMap& b) { return a.items_ == b.items_; }
  friend auto operator<=>(const IndexedOrderedMap& a, const IndexedOrderedMap& b) { return a.items_ <=> b.items_; }

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);

  Container items_;
  // Open addressing: each slot holds an element's position + 1, or 0 when empty.
  // The table has a power-of-two size of at least twice the number of keys.
  std::vector<std::uint32_t> slots_;
  size_type indexed_ = 0;  // elements [0, indexed_) are in slots_

  size_type indexOf(std::string_view key) const {
    if (!slots_.empty()) {
      const size_type mask = slots_.size() - 1;
      for (size_type s = static_cast<size_type>(jsonKeyHash(key)) & mask;; s = (s + 1) & mask) {
        const std::uint32_t slot = slots_[s];
        if (slot == 0) return npos;
        if (std::string_view(items_[slot - 1].first) == key) return slot - 1;
      }
    }
    // Few keys: a plain scan.
    for (size_type i = 0; i < items_.size(); ++i)
      if (std::string_view(items_[i].first) == key) return i;
    return npos;
  }

  // Whether `value` is the value of one of the members.
  bool holds(const T& value) const {
    if (items_.empty()) return false;
    const std::less<const void*> before;
    const void* at = std::addressof(value);
    return !before(at, items_.data()) && before(at, items_.data() + items_.size());
  }

  // Before an append to a full vector: moves the members into a vector twice the size.
  // The vector itself would copy them (a pair with a const key has no move that cannot
  // throw), and copying a member copies everything below it.
  void makeRoom() {
    if (items_.size() < items_.capacity()) return;
    Container bigger(items_.get_allocator());
    bigger.reserve(std::max<size_type>(4, 2 * items_.capacity()));
    for (value_type& item : items_) bigger.emplace_back(std::move(item));  // the key is copied, the value moved
    items_.swap(bigger);
  }

  void place(size_type i) {
    const size_type mask = slots_.size() - 1;
    size_type s = static_cast<size_type>(jsonKeyHash(std::string_view(items_[i].first))) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }

  void rebuildIndex() {
    slots_.clear();
    indexed_ = 0;
    if (items_.size() <= kScanLimit) return;
    size_type capacity = 32;
    while (capacity < 2 * items_.size()) capacity *= 2;
    slots_.assign(capacity, 0);
    for (size_type i = 0; i < items_.size(); ++i) place(i);
    indexed_ = items_.size();
  }

  void noteAppended() {
    if (items_.size() <= kScanLimit) return;
    if (indexed_ + 1 != items_.size() || 2 * items_.size() > slots_.size()) {
      rebuildIndex();  // doubles the table: amortised constant per key
      return;
    }
    place(items_.size() - 1);
    indexed_ = items_.size();
  }
};

using Json = nlohmann::basic_json<IndexedOrderedMap>;

}  // namespace corvane
