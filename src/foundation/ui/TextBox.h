#pragma once

class QLineEdit;

/// Text-box behaviour shared by windows.
namespace TextBox {

/// From now on the box selects its whole text whenever it gets the focus, by keyboard or by a click, so
/// that typing replaces what stands there (a hint or the last search).
void selectAllOnFocus(QLineEdit& box);

} // namespace TextBox
