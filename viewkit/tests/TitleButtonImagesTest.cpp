/*
 * Checks the title-button pictures in the resources under :/defaulticon. The first test builds
 * each path from its name parts, then checks the raw header bytes, the decoded size and the stored
 * compression. The second compares single pixels to tell the bar states apart.
 */
#include <QFile>
#include <QImage>
#include <QResource>
#include <QtEndian>
#include <gtest/gtest.h>

// The title-button pictures come with the library: registered when it loads.
TEST(TitleButtonImages, FiftyFourPicturesWithTheirSizesAndFormats)
{
    int found = 0;
    for (const char* word : {"down", "float", "fix", "min", "max", "close"}) {
        const bool wide = QByteArray(word) == "down" || QByteArray(word) == "close";
        for (const char* bar : {"win", "gray"}) {
            for (const char* state : {"normal", "hover", "pressed"}) {
                // The name puts the bar before the word, unlike the loops: "down", "win", "normal"
                // gives win_down_normal.bmp.
                const QString path = QString(":/defaulticon/%1_%2_%3.bmp").arg(bar, word, state);
                SCOPED_TRACE(path.toStdString());
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                // The 16-bit field read at offset 28 takes bytes 28 and 29, so 30 bytes are the
                // least that will do.
                ASSERT_GE(bytes.size(), 30);
                EXPECT_EQ(bytes.left(2), "BM");
                EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24);   // bits per pixel
                const QImage image(path);
                EXPECT_EQ(image.size(), QSize(wide ? 41 : 32, 21));
                // QFile hands out the unpacked bytes, so only QResource can tell how the picture
                // is stored.
                EXPECT_EQ(QResource(path).compressionAlgorithm(), QResource::ZlibCompression);
                ++found;
            }
        }
    }
    for (const char* word : {"help", "close", "fix", "float", "max", "min"}) {
        for (const char* state : {"normal", "hover", "pressed"}) {
            const QString path = QString(":/defaulticon/main_%1_%2.png").arg(word, state);
            SCOPED_TRACE(path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ASSERT_GE(bytes.size(), 26);
            // A PNG signature starts with a non-text byte, so the letters begin at offset 1.
            EXPECT_EQ(bytes.mid(1, 3), "PNG");
            EXPECT_EQ(int(quint8(bytes[24])), 8);   // bits per sample
            EXPECT_EQ(QImage(path).size(), QSize(19, 13));
            EXPECT_EQ(QResource(path).compressionAlgorithm(), QResource::ZlibCompression);
            ++found;
        }
    }
    // 6 words x 2 bars x 3 states make 36 bitmaps, and 6 x 3 make 18 PNGs.
    EXPECT_EQ(found, 54);
}

TEST(TitleButtonImages, ActiveAndInactivePicturesDiffer)
{
    // the inactive bar is grey, the active one blue, and hovering a button shows
    const QImage active(":/defaulticon/win_min_normal.bmp");
    const QImage inactive(":/defaulticon/gray_min_normal.bmp");
    const QImage hover(":/defaulticon/win_min_hover.bmp");
    // Exact colours can be compared because 24-bit bitmaps keep each channel unchanged.
    EXPECT_EQ(active.pixelColor(1, 1), QColor(1, 101, 178));
    EXPECT_EQ(inactive.pixelColor(1, 1), QColor(89, 89, 89));
    EXPECT_NE(hover.pixelColor(1, 1), active.pixelColor(1, 1));
}
