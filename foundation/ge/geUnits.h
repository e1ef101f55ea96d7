#pragma once
// The numbers the program converts lengths between millimetres and inches by, and the height that
// marks "no value", each spelled once. Every library includes this header: it holds no code.

// Inches into millimetres.
inline constexpr double kMillimetresPerInch = 25.4;
// The same in single precision (25.4f), for the conversions done in floats.
inline constexpr float kMillimetresPerInchFloat = 25.4f;
// Millimetres into inches as the program converts lengths between the units: eleven digits, not
// 1 / 25.4 to the last bit, and stored values and G-code depend on it.
inline constexpr double kInchesPerMillimetre = 0.03937007874;
// The same in single precision: 0.03937007874f, which is also 0.03937008f and 1.0f / 25.4f.
inline constexpr float kInchesPerMillimetreFloat = static_cast<float>(kInchesPerMillimetre);
// 1 / 25.4 to the last bit (0.03937007874015748), by which the composite model's archive and the
// clipboard's data convert: not kInchesPerMillimetre, from the twelfth decimal on.
inline constexpr double kInchesPerMillimetreExact = 1.0 / kMillimetresPerInch;

// The height of a grid cell, a sample or a tool profile that has none (exact in single precision,
// so it compares equal whether held as a float or a double).
inline constexpr float kNoHeight = 9999999.0f;
