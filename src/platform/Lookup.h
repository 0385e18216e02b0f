#pragma once

// The one way the program looks a code up in a table. Tables are constexpr arrays of small
// structs (a row reads like a line of the device's documentation); these functions find a row:
//
//   constexpr TCodeText DirectionRows[] = {{1, "READ"}, {2, "WRITE"}};
//   CodeText(DirectionRows, 2, "ERR")              -> "WRITE"
//   FindRow(SpeedCodes, 9600, &TSpeedCode::BaudRate) -> the row, or nullptr
//
//   struct TCiRow { uint8_t First, Last; int HeaderSize; };  // rows over ranges of codes
//   FindRange(CiRows, 0x92)                         -> the row with First <= 0x92 <= Last
//   FindRowIf(Rows, [](const TRow& r) { ... })      -> the first row the predicate holds for
//
// Any table that iterates works (C arrays, std::array, std::span). The first matching row wins.

#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>

// A code and its text, the commonest row.
template <typename TCode = int, typename TText = const char*>
struct TCodeTextRow {
    TCode Code;
    TText Text;
};
using TCodeText = TCodeTextRow<int, const char*>;

// The first row the predicate holds for, or nullptr (a row found by more than one column).
template <std::ranges::contiguous_range TTable, typename TPredicate>
constexpr const std::ranges::range_value_t<TTable>* FindRowIf(const TTable& table, TPredicate predicate)
{
    const auto found = std::ranges::find_if(table, predicate);
    return found == std::ranges::end(table) ? nullptr : std::to_address(found);
}

// The first row whose key equals value, or nullptr. The key is a member pointer or any
// callable on a row; by default the row's Code.
template <std::ranges::contiguous_range TTable, typename TValue, typename TKey>
constexpr const std::ranges::range_value_t<TTable>* FindRow(const TTable& table, const TValue& value, TKey key)
{
    return FindRowIf(table, [&](const auto& row) { return std::invoke(key, row) == value; });
}

template <std::ranges::contiguous_range TTable, typename TValue>
constexpr const std::ranges::range_value_t<TTable>* FindRow(const TTable& table, const TValue& value)
{
    return FindRow(table, value, &std::ranges::range_value_t<TTable>::Code);
}

// The Text of the row whose Code is code, or the fallback.
template <std::ranges::contiguous_range TTable, typename TValue, typename TFallback>
constexpr auto CodeText(const TTable& table, const TValue& code, const TFallback& fallback)
    -> decltype(std::ranges::range_value_t<TTable>::Text)
{
    const auto* row = FindRow(table, code);
    if (row)
        return row->Text;
    return fallback;
}

// The first row whose First..Last (both included) holds code, or nullptr. The bounds are the
// row's First and Last unless member pointers or callables say otherwise.
template <std::ranges::contiguous_range TTable, typename TValue, typename TFirst, typename TLast>
constexpr const std::ranges::range_value_t<TTable>* FindRange(const TTable& table, const TValue& code, TFirst first,
                                                              TLast last)
{
    return FindRowIf(table, [&](const auto& row) {
        return std::invoke(first, row) <= code && code <= std::invoke(last, row);
    });
}

template <std::ranges::contiguous_range TTable, typename TValue>
constexpr const std::ranges::range_value_t<TTable>* FindRange(const TTable& table, const TValue& code)
{
    using TRow = std::ranges::range_value_t<TTable>;
    return FindRange(table, code, &TRow::First, &TRow::Last);
}
