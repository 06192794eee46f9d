/*
 * Turns an image file or a block of bytes into a JPEG that fits the size limit. FromFile and
 * FromBytes check the input against kMaxFileSize, decode it with Qt and hand it to Encode, which
 * scales, flattens and compresses it. The JPEG bytes and the size are filled in only together with
 * kReady.
 */
#include "console/setup/TrackPicture.h"

#include "console/setup/TrackSetupModel.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

TrackPicture Encode(const QImage& loaded) {
    TrackPicture picture;
    // Qt gives a null image for data it cannot decode; the default status kUnreadable then stands.
    if (loaded.isNull()) {
        return picture;
    }
    // When the stored height equals the loaded one, the pixels are taken over without resampling.
    const ZSize stored = TrackSetupModel::StoredPictureSize({loaded.width(), loaded.height()});
    QImage image =
        stored.cy == loaded.height()
            ? loaded
            : loaded.scaled(stored.cx, stored.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: transparent parts show white, as on the dialog.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG")) {
        return picture;
    }
    // The limit is checked again on the result, since a JPEG can come out larger than the file it
    // was made from.
    if (static_cast<uint64_t>(bytes.size()) > TrackSetupModel::kMaxFileSize) {
        picture.status = TrackPicture::Status::kTooLarge;
        return picture;
    }
    picture.status = TrackPicture::Status::kReady;
    picture.jpeg.assign(bytes.begin(), bytes.end());
    picture.size = {image.width(), image.height()};
    return picture;
}

}  // namespace

TrackPicture TrackPicture::FromFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (static_cast<uint64_t>(file.size()) > TrackSetupModel::kMaxFileSize) {
        TrackPicture picture;
        picture.status = Status::kTooLarge;
        return picture;
    }
    return Encode(QImage::fromData(file.readAll()));
}

TrackPicture TrackPicture::FromBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > TrackSetupModel::kMaxFileSize) {
        TrackPicture picture;
        picture.status = Status::kTooLarge;
        return picture;
    }
    if (bytes.empty()) {
        return {};
    }
    return Encode(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                   static_cast<int>(bytes.size())));
}
