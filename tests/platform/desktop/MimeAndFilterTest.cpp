// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/FreedesktopFileManager.h"
#include "platform/desktop/QtClipboard.h"
#include "platform/desktop/QtFilePanels.h"

#include "core/FileHelpers.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(GIFMimeData, OffersThePictureAndTheFileButNoText) {
    // The zero and 255 bytes would expose any handling of the data as a C string or as text; the
    // comparison below therefore passes the length 9 explicitly.
    const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 255, 0x3b};
    const auto data = gifMimeData(bytes, "/tmp/OrviGIF-1 2.gif");
    // Comparing whole lists fixes the order of the formats as well as their presence.
    EXPECT_EQ(data->formats(), (QStringList{"image/gif", "text/uri-list", "x-special/gnome-copied-files"}));
    EXPECT_EQ(data->data("image/gif"), QByteArray(reinterpret_cast<const char*>(bytes.data()), 9));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl("file:///tmp/OrviGIF-1%202.gif")});
    // Each format has its own line ending: the URI list closes its line with CR LF, while the
    // GNOME one puts the verb and a bare LF first and ends without a newline.
    EXPECT_EQ(data->data("text/uri-list"), "file:///tmp/OrviGIF-1%202.gif\r\n");
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\nfile:///tmp/OrviGIF-1%202.gif");
    EXPECT_FALSE(data->hasFormat("text/plain"));
    EXPECT_TRUE(data->data("text/plain").isEmpty()) << "no path where a program asks for text anyway";

    // With an empty path there is no file to offer, so both file formats disappear and only the
    // picture stays.
    const auto bare = gifMimeData(bytes, {});
    EXPECT_EQ(bare->formats(), QStringList{"image/gif"});
}

TEST(GIFMimeData, OnX11TheURIListIsListedSoThatNoTextIsAddedButAnswersUnderItsName) {
    const std::vector<uint8_t> bytes = {'G', 'I', 'F'};
    const auto data = gifMimeData(bytes, "/tmp/a.gif", true);
    const QStringList formats = data->formats();
    ASSERT_EQ(formats.size(), 3);
    EXPECT_FALSE(formats.contains("text/uri-list"));
    // The listed name is not equal to the plain one as a QString, yet it reads the same as a C
    // string, because constData() is compared only up to the first NUL. The difference therefore
    // lies behind that NUL.
    EXPECT_EQ(formats[1].toLatin1().constData(), std::string("text/uri-list")) << "the atom's name";
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_TRUE(data->hasFormat(formats[1]));
    EXPECT_EQ(data->data("text/uri-list"), "file:///tmp/a.gif\r\n");
    EXPECT_EQ(data->data(formats[1]), "file:///tmp/a.gif\r\n");
}

TEST(FreedesktopFileManager, ShowItemsGetsAnEncodedURIAndXdgOpenTheFolderAsOneArgument) {
    EXPECT_EQ(FreedesktopFileManager::itemUri("/home/me/Animation 2.gif"),
              "file:///home/me/Animation%202.gif");
    // The é becomes its two UTF-8 bytes, C3 A9. An unencoded # would start a URI fragment and cut
    // the file name short.
    EXPECT_EQ(FreedesktopFileManager::itemUri("/tmp/café #1.gif"), "file:///tmp/caf%C3%A9%20%231.gif");

    std::vector<QStringList> started;
    // Captured by reference, so setting it to false later makes the same launcher report a failed
    // start.
    bool starts = true;
    FreedesktopFileManager manager(
        [&](const QString& program, const QStringList& arguments) {
            started.push_back(QStringList{program} + arguments);
            return starts;
        },
        false);
    std::vector<std::string> problems;
    manager.reveal("/home/me/$(rm -rf x); y/Animation.gif",
                   [&](const std::string& problem) { problems.push_back(problem); });
    ASSERT_EQ(started.size(), 1u);
    // The folder arrives as one list entry with its spaces, semicolon and $( ) untouched, so no
    // shell splits or expands it.
    EXPECT_EQ(started[0], (QStringList{"xdg-open", "/home/me/$(rm -rf x); y"}));
    EXPECT_TRUE(problems.empty());

    starts = false;
    manager.reveal("/srv/gifs/Animation.gif",
                   [&](const std::string& problem) { problems.push_back(problem); });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "No file manager answered, and xdg-open could not be started. The file is in /srv/gifs.");
}

TEST(NameFilter, ListsEveryExtensionInBothCases) {
    EXPECT_EQ(nameFilter("GIF images", {"gif"}), "GIF images (*.gif *.GIF)");
    // The list is spelled out, so adding, removing or reordering an accepted extension means
    // updating this text too.
    EXPECT_EQ(
        nameFilter("Images and videos", acceptedExtensions()),
        "Images and videos (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.heic *.HEIC *.tif *.TIF *.tiff *.TIFF "
        "*.bmp *.BMP *.webp *.WEBP *.avif *.AVIF *.gif *.GIF *.apng *.APNG *.mp4 *.MP4 *.mov *.MOV *.m4v "
        "*.M4V *.webm *.WEBM *.mkv *.MKV *.avi *.AVI *.ts *.TS *.mts *.MTS *.m2ts *.M2TS *.3gp *.3GP *.ogv "
        "*.OGV)");
}

}  // namespace
