// The panel's brand font as its host takes it: the file the module names, from the plug-in's
// own font folder in its resources, made the application's font in the face the file holds (its
// family at its weight and style).
#pragma once

#include <QString>

namespace pluginhost {

// False when the plug-in holds no such font (the application font stays as it was).
bool UseBrandFont(const QString& fileName);

} // namespace pluginhost
