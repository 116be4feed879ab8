#pragma once
// The program's icon and the form's picture, drawn rather than shipped as files.

#include <QIcon>
#include <QPixmap>

namespace morvane {

QIcon AppIcon();
QPixmap FormPicture();

}  // namespace morvane
