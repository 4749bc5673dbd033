#pragma once

#include <QtGlobal>
#include <array>

namespace vmr::intake {

// The standard Blowfish initial values, loaded into every cipher context before the key.
extern const std::array<quint32, 18> BlowfishInitialP;
extern const std::array<std::array<quint32, 256>, 4> BlowfishInitialS;

} // namespace vmr::intake
