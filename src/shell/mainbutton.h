#pragma once

namespace tabulo {

// The buttons of the main toolbar tbMain, by their 1-based index (the gap after
// "Level1+2" has index 4). Each is named by its key.
enum class MainButton {
    Level1 = 1,
    Level2 = 2,
    Level1And2 = 3, // shows page 8, Level 1/2
    Find = 5,
    Print = 6,
    Save = 7,
    Back = 8,
    Excel = 9,
    Quit = 10,
};

} // namespace tabulo
