#include "platform/desktop/QtClipboard.h"
#include "platform/desktop/QtFilePanels.h"

#include "shell/core/FileHelpers.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GIFMimeData, HoldsTheBytesAsGIFAndTheFileAsAURL) {
    const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 255, 0x3b};
    const auto data = gifMimeData(bytes, "/tmp/OrviGIF-1 2.gif");
    EXPECT_TRUE(data->hasFormat("image/gif"));
    EXPECT_EQ(data->data("image/gif"), QByteArray(reinterpret_cast<const char*>(bytes.data()), 9));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front(), QUrl("file:///tmp/OrviGIF-1%202.gif"));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));

    const auto bare = gifMimeData(bytes, {});
    EXPECT_FALSE(bare->hasUrls());
    EXPECT_EQ(bare->data("image/gif").size(), 9);
}

TEST(NameFilter, ListsEveryExtensionInBothCases) {
    EXPECT_EQ(nameFilter("GIF images", {"gif"}), "GIF images (*.gif *.GIF)");
    EXPECT_EQ(
        nameFilter("Images and videos", acceptedExtensions()),
        "Images and videos (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.heic *.HEIC *.tif *.TIF *.tiff *.TIFF "
        "*.bmp *.BMP *.mp4 *.MP4 *.mov *.MOV *.m4v *.M4V)");
}

}  // namespace
