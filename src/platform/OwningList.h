#pragma once

#include "platform/Exception.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// An ordered list that owns its items: the program's object lists. Removing an item with Delete or
// Clear frees it; Extract hands it to the caller. Indexes are 0-based and checked.
template <class T>
class OwningList {
public:
  OwningList() = default;
  OwningList(OwningList&&) noexcept = default;
  OwningList& operator=(OwningList&&) noexcept = default;
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;
  virtual ~OwningList() = default;

  qsizetype Count() const noexcept { return static_cast<qsizetype>(fItems.size()); }
  bool IsEmpty() const noexcept { return fItems.empty(); }

  T* operator[](qsizetype index) const { return Items(index); }
  T* Items(qsizetype index) const {
    checkListIndex(index, Count());
    return fItems[static_cast<size_t>(index)].get();
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  // Adds and returns the item, typed as it was made.
  template <class U>
  U* Add(std::unique_ptr<U> item) {
    U* raw = item.get();
    fItems.push_back(std::move(item));
    return raw;
  }
  template <class U>
  U* Insert(qsizetype index, std::unique_ptr<U> item) {
    if (index < 0 || index > Count()) raiseListIndexError(index);
    U* raw = item.get();
    fItems.insert(fItems.begin() + index, std::move(item));
    return raw;
  }
  // Frees the item at index.
  void Delete(qsizetype index) {
    checkListIndex(index, Count());
    fItems.erase(fItems.begin() + index);
  }
  // Puts the item in place of the one at index and hands the old one back.
  template <class U>
  std::unique_ptr<T> Put(qsizetype index, std::unique_ptr<U> item) {
    checkListIndex(index, Count());
    std::unique_ptr<T> old = std::move(fItems[static_cast<size_t>(index)]);
    fItems[static_cast<size_t>(index)] = std::move(item);
    return old;
  }
  // Frees every item, last to first.
  void Clear() {
    while (!fItems.empty()) fItems.pop_back();
  }
  // Removes the item from the list without freeing it; null when it is not in the list.
  std::unique_ptr<T> Extract(const T* item) {
    const qsizetype i = IndexOf(item);
    if (i < 0) return nullptr;
    return ExtractAt(i);
  }
  std::unique_ptr<T> ExtractAt(qsizetype index) {
    checkListIndex(index, Count());
    std::unique_ptr<T> item = std::move(fItems[static_cast<size_t>(index)]);
    fItems.erase(fItems.begin() + index);
    return item;
  }
  // Frees the item when it is in the list; returns its former index or -1.
  qsizetype Remove(const T* item) {
    const qsizetype i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  qsizetype IndexOf(const T* item) const noexcept {
    for (size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].get() == item) return static_cast<qsizetype>(i);
    return -1;
  }
  void Exchange(qsizetype a, qsizetype b) {
    checkListIndex(a, Count());
    checkListIndex(b, Count());
    std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
  }
  void Move(qsizetype from, qsizetype to) {
    std::unique_ptr<T> item = ExtractAt(from);
    Insert(to, std::move(item));
  }
  // Sorts with a "less than" on items. Stable, so equal items keep their order;
  // still, no caller may rely on the order of equal items.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(fItems.begin(), fItems.end(),
                     [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
                       return less(static_cast<const T*>(a.get()), static_cast<const T*>(b.get()));
                     });
  }
  void Reserve(qsizetype n) { fItems.reserve(static_cast<size_t>(n)); }

  auto begin() const noexcept { return fItems.begin(); }
  auto end() const noexcept { return fItems.end(); }

private:
  std::vector<std::unique_ptr<T>> fItems;
};
