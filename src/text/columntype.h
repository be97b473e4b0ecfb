#pragma once

// The data type codes a grid column holds: they decide how the column's texts are read
// for sorting and filtering and how its display format applies.
namespace tabulo::text::DataType {

constexpr int Empty = 0;
constexpr int Numeric = 3;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Text = 8;
constexpr int Boolean = 11;

} // namespace tabulo::text::DataType
