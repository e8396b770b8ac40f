// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MediaServices.h"

class Background;
class Clipboard;
class Dispatcher;
class FileManager;
class FilePanels;
class Timers;

// The platform services the editor uses, owned by the program's entry point and outliving the editor.
struct EditorServices {
    MediaServices media;
    Dispatcher& dispatcher;
    Timers& timers;
    Background& background;
    FilePanels& panels;
    Clipboard& clipboard;
    FileManager& fileManager;
};
