/*
 * Reads a bitmap in two openings: the first checks the signature and finds the declared and the
 * real size, the second fills a block as long as the smaller of them. checkHeaders then tests the
 * bytes that were really read, and the role gets its pointers after every check has passed. No
 * failure leaves a block or an open file behind. On success the role owns the block, while its
 * pixel pointer lies inside that block and must not be freed itself.
 */
#include "bitmaps/bmp_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vanisk {

namespace {

// Joins little-endian bytes one by one, so neither the machine's byte order nor the address's
// alignment matters: hex 36 00 00 00 gives 54. The casts come before the shifts because a top byte
// of 0x80 or more would not fit a signed int.
uint32_t readUint32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The same for two bytes: hex 18 00 gives 24.
uint16_t readUint16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Size of an open file in bytes, or -1.
long fileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    // A failing ftell gives -1 itself, so its result can be passed on unchecked. The seek back
    // leaves the file at its start.
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

// Checks the headers inside the block; returns a failure with its detail.
// `sizeFromHeader`: the block is as long as the header declares, shorter
// than the file itself, which the message must tell apart from a short file.
BitmapFailure checkHeaders(const uint8_t* block, uint32_t blockSize, bool sizeFromHeader, BitmapGeometry& geometry,
                           char* detail, std::size_t detailSize) {
    // This must come first: the reads below reach byte 33 of the block, which a shorter one might
    // not have.
    if (blockSize < kBmpHeadersSize) {
        if (sizeFromHeader) {
            std::snprintf(detail, detailSize, "its header declares %u bytes, less than the %d bytes of its headers",
                          blockSize, kBmpHeadersSize);
        } else {
            std::snprintf(detail, detailSize, "%u bytes, shorter than the %d bytes of its headers", blockSize,
                          kBmpHeadersSize);
        }
        return BitmapFailure::Truncated;
    }
    const uint32_t infoSize = readUint32(block + 14);
    // Width and height are signed in the format, and a negative height marks rows stored top-down.
    // Read as unsigned, such a height would look like an enormous picture instead of reaching its
    // own message below.
    const int32_t width = static_cast<int32_t>(readUint32(block + 18));
    const int32_t height = static_cast<int32_t>(readUint32(block + 22));
    const uint16_t bitsPerPixel = readUint16(block + 28);
    const uint32_t compression = readUint32(block + 30);
    // Longer info headers pass, because the later Windows versions keep the fields read here at
    // the same offsets.
    if (infoSize < 40) {
        std::snprintf(detail, detailSize, "info header of %u bytes, a Windows bitmap needs at least 40", infoSize);
        return BitmapFailure::Unsupported;
    }
    if (bitsPerPixel != 24) {
        std::snprintf(detail, detailSize, "%u bits per pixel, only 24-bit bitmaps are supported", bitsPerPixel);
        return BitmapFailure::Unsupported;
    }
    if (compression != 0) {
        std::snprintf(detail, detailSize, "compressed (method %u), only uncompressed bitmaps are supported",
                      compression);
        return BitmapFailure::Unsupported;
    }
    if (width <= 0) {
        std::snprintf(detail, detailSize, "width %d, it must be 1 or more", width);
        return BitmapFailure::Unsupported;
    }
    if (height < 0) {
        std::snprintf(detail, detailSize, "height %d: rows stored top-down, only bottom-up bitmaps are supported",
                      height);
        return BitmapFailure::Unsupported;
    }
    if (height == 0) {
        std::snprintf(detail, detailSize, "height 0, it must be 1 or more");
        return BitmapFailure::Unsupported;
    }
    // 64-bit sums: no width, height or offset from a file can overflow them.
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    const uint64_t pixelOffset = readUint32(block + 10);
    // The stride raises three bytes a pixel to a multiple of 4: a width of 5 needs 15 bytes and
    // takes 16, so 10 rows need 160.
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
    // Rows, tables and offsets are indexed with 32-bit ints, here and on the
    // 32-bit editor: the pixel rows must stay below 2 GiB.
    if (pixelBytes > static_cast<uint64_t>(INT32_MAX)) {
        std::snprintf(detail, detailSize, "%dx%d pixels, too large for a logo", width, height);
        return BitmapFailure::Unsupported;
    }
    // A smaller offset would make header bytes count as pixels.
    if (pixelOffset < kBmpHeadersSize) {
        std::snprintf(detail, detailSize, "pixel data offset %llu lies inside its %d bytes of headers",
                      static_cast<unsigned long long>(pixelOffset), kBmpHeadersSize);
        return BitmapFailure::Truncated;
    }
    const uint64_t pixelEnd = pixelOffset + pixelBytes;
    // The end is exclusive: 5x10 pixels starting at 54 end at 214, so a block of exactly 214 bytes
    // passes and one of 213 does not. The three branches differ in their message; the failure is
    // the same.
    if (pixelEnd > blockSize) {
        if (pixelOffset >= blockSize) {
            std::snprintf(detail, detailSize, "pixel data offset %llu lies beyond its %u bytes",
                          static_cast<unsigned long long>(pixelOffset), blockSize);
        } else if (sizeFromHeader) {
            std::snprintf(detail, detailSize, "its header declares %u bytes, its %dx%d pixels need %llu",
                          blockSize, width, height, static_cast<unsigned long long>(pixelEnd));
        } else {
            std::snprintf(detail, detailSize, "%u bytes, its %dx%d pixels need %llu", blockSize, width, height,
                          static_cast<unsigned long long>(pixelEnd));
        }
        return BitmapFailure::Truncated;
    }
    // The stride fits 32 bits: with a height of at least 1 it is no larger than pixelBytes, which
    // was limited above.
    geometry = BitmapGeometry{width, height, static_cast<int32_t>(stride)};
    return BitmapFailure::None;
}

}  // namespace

// Opening the file is the test, so one that exists but may not be read counts as absent, and the
// set is loaded without it.
bool bitmapFileExists(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

int readBitmapFile(const char* path, MaskBitmap& role, const BitmapGeometry* expected, BitmapGeometry& found,
                   BitmapLoadReport* report) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return reportBitmapFailure(report, BitmapFailure::CannotOpen, path, "cannot be opened");
    uint8_t header[6];
    const std::size_t headerRead = std::fread(header, 1, sizeof header, file);
    // Two bytes are enough to judge the signature, so a file holding little more than "BM" is
    // reported as truncated and not as some other format.
    if (headerRead < 2 || header[0] != 'B' || header[1] != 'M') {
        std::fclose(file);
        return reportBitmapFailure(report, BitmapFailure::NotBmp, path, "not a BMP file (no \"BM\" signature)");
    }
    // After a short read the count is itself the file's length; the check below rejects such a
    // file anyway.
    const long realLength = headerRead == sizeof header ? fileLength(file) : static_cast<long>(headerRead);
    std::fclose(file);
    if (headerRead < sizeof header || realLength < 0) {
        return reportBitmapFailure(report, BitmapFailure::Truncated, path, "truncated inside its file header");
    }

    // The declared size is the block's size, but never more than the file
    // really holds: a header that claims gigabytes must not allocate them.
    const uint32_t declaredSize = readUint32(header + 2);
    // A 1000-byte file declaring 5000 gives a block of 1000; one declaring 800 gives 800. The cast
    // to unsigned is sound because negative lengths were turned away above.
    const uint32_t blockSize =
        static_cast<unsigned long>(realLength) < declaredSize ? static_cast<uint32_t>(realLength) : declaredSize;
    // At least one byte is asked for, since calloc may answer a request for zero with null, which
    // would be reported as lack of memory. A declared size of 0 thus goes on to fail in
    // checkHeaders with a fitting message.
    uint8_t* block = static_cast<uint8_t*>(std::calloc(blockSize == 0 ? 1 : blockSize, 1));
    if (block == nullptr) return reportBitmapFailure(report, BitmapFailure::OutOfMemory, path, "not enough memory to read it");

    file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::free(block);
        return reportBitmapFailure(report, BitmapFailure::CannotOpen, path, "cannot be opened a second time");
    }
    const std::size_t bytesRead = std::fread(block, 1, blockSize, file);
    std::fclose(file);

    char detail[kReportDetailSize];
    BitmapGeometry geometry{};
    // Passes the count read, not the count asked for: the file may have shrunk between the two
    // openings, and the zeroed rest of the block must not count as pixels. The comparison of sizes
    // affects just the wording of the message.
    const BitmapFailure failure =
        checkHeaders(block, static_cast<uint32_t>(bytesRead), declaredSize < static_cast<unsigned long>(realLength),
                     geometry, detail, sizeof detail);
    // Strides need no comparison, as equal widths give equal strides.
    if (failure == BitmapFailure::None && expected != nullptr &&
        (geometry.width != expected->width || geometry.height != expected->height)) {
        std::snprintf(detail, sizeof detail, "%dx%d pixels, the set is %dx%d", geometry.width, geometry.height,
                      expected->width, expected->height);
        std::free(block);
        return reportBitmapFailure(report, BitmapFailure::SizesDiffer, path, detail);
    }
    if (failure != BitmapFailure::None) {
        std::free(block);
        return reportBitmapFailure(report, failure, path, detail);
    }
    // From here the role owns the block. The pixel offset is read again from the header, where
    // checkHeaders found it to lie inside the block together with all rows.
    role.fileBlock = block;
    role.pixels = block + readUint32(block + 10);
    found = geometry;
    return 0;
}

}  // namespace vanisk
