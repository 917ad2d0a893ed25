#pragma once

// CheckLoginMode's result for a mode that is refused with a message and shows no dialog;
// DoModalLoginWnd returns 0 for it, as for a cancelled dialog.
constexpr int LOGIN_MODE_REFUSED = -3;
