/*
 * Decodes, encodes and converts pictures through Qt's image classes and runs the file dialogs
 * around them. Load reads a file and hands its bytes to Decode, while SaveToFile asks for a path
 * and format through ShowFileDialog and passes them to Save. The format table from Formats decides
 * which library format a type number means and which types can be written. The held QImage object
 * always exists; a null image inside it stands for an empty picture.
 */
#include "console/ui/ZelImage.h"

#include "console/ui/ImageFormatTable.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <filesystem>
#include <set>

namespace {

constexpr int kBmp = 1;
constexpr int kJpeg = 3;

// Lower case and the set merge spellings that differ only in case, such as "PNG" and "png".
std::set<std::string> Names(const QList<QByteArray>& formats) {
    std::set<std::string> names;
    for (const QByteArray& format : formats) {
        names.insert(format.toLower().toStdString());
    }
    return names;
}

}  // namespace

CZelImage::CZelImage(int type) : m_image(std::make_unique<QImage>()), m_type(type) {}

CZelImage::CZelImage(int width, int height, int /*bitsPerPixel*/, int type)
    : m_image(std::make_unique<QImage>()), m_type(type) {
    // A side of zero, below zero or above kMaxSide leaves the picture empty, which IsValid
    // reports.
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        *m_image = QImage(width, height, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it must be filled before use.
        m_image->fill(Qt::black);
    }
}

// The result of Decode is dropped here; callers learn of a failure from IsValid.
CZelImage::CZelImage(const uint8_t* data, size_t size, int type) : CZelImage(type) {
    Decode(data, size, type);
}

CZelImage::CZelImage(const CZelImage& other)
    : m_image(std::make_unique<QImage>(*other.m_image)), m_type(other.m_type) {}

CZelImage& CZelImage::operator=(const CZelImage& other) {
    *m_image = *other.m_image;
    m_type = other.m_type;
    return *this;
}

// Defined here because the header only forward-declares QImage, and unique_ptr needs the full type
// to delete it.
CZelImage::~CZelImage() = default;

// Empties the picture first and fills it only after a full success, so a failure never leaves the
// previous picture. The type is stored even when decoding fails.
bool CZelImage::Decode(const uint8_t* data, size_t size, int type) {
    *m_image = QImage();
    m_type = type;
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        return false;
    }
    // Wraps the caller's memory without copying it; the data need only stay valid until this call
    // returns.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     static_cast<qsizetype>(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::string format = Formats().GetLibraryFormat(type);
    // An empty format name makes the reader detect the format from the content.
    QImageReader reader(&buffer, format.empty() ? QByteArray() : QByteArray(format.c_str()));
    const QSize declared = reader.size();
    // Checks the size the header declares before any pixels are decoded: 20000 x 100 is refused
    // here, 16384 x 16384 passes. Some formats give no size in advance, so the decoded image is
    // checked again below.
    if (declared.isValid() && (declared.width() > kMaxSide || declared.height() > kMaxSide)) {
        ZLog::Write("Picture refused: " + std::to_string(declared.width()) + " x " +
                    std::to_string(declared.height()) + " pixels");
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() > kMaxSide ||
        image.height() > kMaxSide) {
        ZLog::Write("Picture refused: " + reader.errorString().toStdString());
        return false;
    }
    *m_image = std::move(image);
    return true;
}

// A file that cannot be opened empties the picture but keeps the type; an empty file reaches
// Decode and is refused there.
bool CZelImage::Load(const std::string& path, int type) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *m_image = QImage();
        return false;
    }
    const QByteArray bytes = file.readAll();
    return Decode(reinterpret_cast<const uint8_t*>(bytes.constData()),
                  static_cast<size_t>(bytes.size()), type);
}

bool CZelImage::Save(const std::string& path, int type) const {
    if (!IsValid() || !Formats().CanSave(type)) {
        return false;
    }
    // Encodes into memory first, so a failed encoding returns before the file on disk is touched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray(Formats().GetLibraryFormat(type).c_str()));
    if (type == kJpeg) {
        writer.setQuality(kJpegQuality);
    }
    if (!writer.write(*m_image)) {
        return false;
    }
    const QByteArray& bytes = buffer.data();
    return ReplaceFileContent(path, bytes.constData(), static_cast<uint32_t>(bytes.size())) == 0;
}

bool CZelImage::IsValid() const { return !m_image->isNull(); }

int CZelImage::GetWidth() const { return m_image->width(); }

int CZelImage::GetHeight() const { return m_image->height(); }

ZBitmap CZelImage::ToBitmap() const {
    if (!IsValid()) {
        return {};
    }
    const QImage argb = m_image->convertToFormat(QImage::Format_ARGB32);
    ZBitmap bitmap(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + argb.width(), bitmap.pixels.begin() + std::ptrdiff_t(y) * argb.width());
    }
    return bitmap;
}

void CZelImage::SetPixel(int x, int y, uint32_t argb) {
    if (m_image->valid(x, y)) {
        m_image->setPixel(x, y, argb);
    }
}

const ImageFormatTable& CZelImage::Formats() {
    // Built on the first call and kept, so Qt's format lists are queried once.
    static const ImageFormatTable table(Names(QImageReader::supportedImageFormats()),
                                        Names(QImageWriter::supportedImageFormats()));
    return table;
}

// Path and format are both input and output. Without a format, or with one that has no filter, the
// dialog starts on filter 0; the format changes only after OK and when the chosen filter stands
// for one.
bool CZelImage::ShowFileDialog(std::string& path, bool open, int* format, QWidget* owner) {
    const ImageFormatTable& formats = Formats();
    int index = formats.GetFilterIndex(format != nullptr ? *format : -1, open);
    if (index < 0) {
        index = 0;
    }
    const std::string title =
        CLanguages::CurrentText(open ? "lgTitle_Open_Image_File" : "lgTitle_Save_Image_File");
    const std::string filter = formats.BuildFilter(open);
    IFileDialog& dialog = ZServices::FileDialog();
    if (!(open ? dialog.Open(owner, title, filter, index, path)
               : dialog.Save(owner, title, filter, index, path))) {
        return false;
    }
    const int chosen = formats.GetFormatAtFilterIndex(index, open);
    if (format != nullptr && chosen >= 0) {
        *format = chosen;
    }
    // Only a name with no extension is completed: "photo" gains the default one, while "photo.v2"
    // counts as having ".v2" and stays.
    if (!open && chosen >= 0 && !std::filesystem::path(path).has_extension()) {
        path += "." + formats.GetDefaultExtension(chosen);
    }
    return true;
}

bool CZelImage::SaveToFile(const std::string& initialName, QWidget* owner) {
    ZProfile* profile = ZProfile::Current();
    int format = profile != nullptr ? profile->GetProfileInt("General", "LastImageType", kBmp)
                                    : kBmp;
    std::string path = initialName;
    if (!ShowFileDialog(path, false, &format, owner)) {
        return false;
    }
    // Uses the format the dialog handed back, not the remembered one it started with.
    const bool saved = Save(path, format);
    if (profile != nullptr) {
        profile->WriteProfileInt("General", "LastImageType", format);
    }
    return saved;
}
