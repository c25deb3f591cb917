// The Buttons text that PollButtons answers: one button, its press and the XPath of its item.
#pragma once

#include <string>

#include "lld/core/surface/ButtonEvents.h"

std::u16string ComposeButtonsXml(int iButton, BYTE byPending);
