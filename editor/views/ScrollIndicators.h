// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractScrollArea;

// Gives `area`'s vertical scroll bar the editor's look: a slim, rounded, always visible indicator in
// the border colour, without arrow buttons.
void styleScrollIndicators(QAbstractScrollArea& area);
