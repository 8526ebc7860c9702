#pragma once
// The program's icon, from the pictures built into it.
#include <QIcon>

class QWidget;

// The icon at each size the program carries (48 and 256 pixels).
QIcon WindowIcon();

// Gives the application its icon once the window has painted its first frame, so that decoding the
// icon and handing it to the window system do not hold up the window's first picture.
void SetWindowIconAfterFirstFrame(QWidget* window);
