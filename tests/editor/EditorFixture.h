// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "core/Workbench.h"
#include "tests/media/MediaFakes.h"
#include "tests/support/Fakes.h"

// An editor over fake media, a manual clock, manual threads and fake desktop services. Nothing runs
// until the test says so.
class EditorTest : public testing::Test, protected FakeDesktop {
protected:
    mediafakes::FakeServices media;
    Workbench workbench{dispatcher, background, panels};
    EditorServices services = editorServices(media.services);
    ToolView editor{workbench, services};

    // A still image the fake decoder knows, `width` × `height` pixels, named `name` under /in.
    std::filesystem::path still(const std::string& name, int64_t width = 64, int64_t height = 32) {
        mediafakes::FakeImage image;
        image.properties = ImageProperties{width, height, std::nullopt};
        image.uprightWidth = width;
        image.uprightHeight = height;
        std::filesystem::path path = "/in/" + name;
        media.images.files[path.string()] = image;
        return path;
    }

    // A clip the fake decoder knows.
    std::filesystem::path clip(const std::string& name, mediafakes::FakeClip clip) {
        std::filesystem::path path = "/in/" + name;
        media.video.clips[path.string()] = std::move(clip);
        return path;
    }

    // Runs background work and what it posts back until nothing is left.
    void settle() {
        while (background.runNext() || dispatcher.runAll() > 0) {
        }
    }

    // Imports `files` to the end and waits for the job.
    void import(const std::vector<std::filesystem::path>& files) {
        editor.importFiles(files);
        settle();
    }

    // Imports one still per name (64 × 32 unless sized), remembering each new frame's id under its name.
    void frames(std::initializer_list<std::string> names) {
        std::vector<std::filesystem::path> files;
        for (const std::string& name : names) {
            files.push_back(still(name + ".png"));
        }
        const size_t before = editor.frames().size();
        import(files);
        size_t i = before;
        for (const std::string& name : names) {
            ids[name] = editor.frames().at(i++).id;
        }
    }

    // The frame names in list order ("A B C"); "?" for a frame not named by frames().
    std::string order() const {
        std::string text;
        for (const GIFFrame& frame : editor.frames()) {
            if (!text.empty()) {
                text += ' ';
            }
            text += nameOf(frame.id);
        }
        return text;
    }

    // The selected names in list order.
    std::string selected() const {
        std::string text;
        for (const GIFFrame& frame : editor.chosen()) {
            if (!text.empty()) {
                text += ' ';
            }
            text += nameOf(frame.id);
        }
        return text;
    }

    std::string nameOf(const Uuid& id) const {
        for (const auto& [name, each] : ids) {
            if (each == id) {
                return name;
            }
        }
        return "?";
    }

    // Removes every frame and forgets the names.
    void clear() {
        if (!editor.frames().empty()) {
            editor.select(editor.frames().front().id);
            editor.select(editor.frames().back().id, true, false);
            editor.remove();
        }
        ids.clear();
    }

    // Selects exactly the named frames.
    void selectOnly(std::initializer_list<std::string> names) {
        bool first = true;
        for (const std::string& name : names) {
            editor.select(ids.at(name), false, !first);
            first = false;
        }
    }

    std::map<std::string, Uuid> ids;
};
