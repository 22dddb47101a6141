/*
 * Serves reads of any size from one buffered stretch of the file, start_ to start_ + filled_.
 * Fetch copies what the window holds, then either moves the window to the next missing byte or,
 * for a large request or without a buffer, reads directly into the destination. The file's size,
 * once known, trims windows near the end.
 */
#include "file_window.h"

#include <cstring>

#include "../platform/memory.h"

FileWindow::FileWindow(platform::FileHandle file, std::uint32_t capacity)
    : calls_(file, FileCalls::Family::Legacy), capacity_(capacity != 0 ? capacity : kWindowBytes) {}

FileWindow::~FileWindow() { platform::HeapRelease(bytes_); }

bool FileWindow::Size(std::int64_t* size) {
    // A failed query is remembered too, and *size then stays untouched.
    if (sizeKnown_ < 0) sizeKnown_ = calls_.Size(&size_) ? 1 : 0;
    if (sizeKnown_ == 1) *size = size_;
    return sizeKnown_ == 1;
}

// In a file of 100000 bytes with the window on the first 65536, 100 bytes from 65500 on take 36
// from the window, refill it with the remaining 34464 and take 64 more.
Fetched FileWindow::Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                          std::uint32_t* done) {
    *done = 0;
    if (position < 0) return Fetched::SeekFailed;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (*done < count) {
        const std::int64_t at = position + *done;
        const std::uint32_t wanted = count - *done;
        // An empty window matches no position, so filled_ = 0 is enough to invalidate it.
        if (at >= start_ && at < start_ + filled_) {
            const auto offset = static_cast<std::uint32_t>(at - start_);
            const std::uint32_t there = filled_ - offset;
            const std::uint32_t copied = wanted < there ? wanted : there;
            std::memcpy(out + *done, bytes_ + offset, copied);
            *done += copied;
            continue;
        }
        const std::uint32_t window = WindowAt(at);
        if (window == 0) return Fetched::Ok;  // the file ends here
        if (wanted < window) EnsureBuffer();
        if (wanted >= window || bytes_ == nullptr) {
            std::uint32_t got = 0;
            const Fetched fetched = calls_.Fetch(at, out + *done, wanted, &got);
            *done += got;
            // No further round is needed: a short count already means the file ended.
            return fetched;
        }
        const Fetched fetched = Refill(at, window);
        if (fetched != Fetched::Ok) return fetched;
        // Reached when the size is unknown or the file is shorter than reported; without this exit
        // the loop would never end.
        if (filled_ == 0) return Fetched::Ok;
    }
    return Fetched::Ok;
}

std::uint32_t FileWindow::WindowAt(std::int64_t position) {
    std::int64_t size = 0;
    if (!Size(&size)) return capacity_;
    if (position >= size) return 0;
    const std::int64_t left = size - position;
    return left < capacity_ ? static_cast<std::uint32_t>(left) : capacity_;
}

void FileWindow::EnsureBuffer() {
    if (bytes_ != nullptr || triedBuffer_) return;
    triedBuffer_ = true;
    // A file smaller than the window gets a buffer of its own size.
    std::uint32_t bytes = capacity_;
    std::int64_t size = 0;
    if (Size(&size) && size < bytes) bytes = static_cast<std::uint32_t>(size);
    bytes_ = static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
    if (bytes_ != nullptr) allocated_ = bytes;
}

Fetched FileWindow::Refill(std::int64_t position, std::uint32_t window) {
    // Emptied before the read, which overwrites the old bytes.
    filled_ = 0;
    start_ = position;
    const Fetched fetched =
        calls_.Fetch(position, bytes_, window < allocated_ ? window : allocated_, &filled_);
    if (fetched != Fetched::Ok) filled_ = 0;  // no part of a failed read counts as the file's
    return fetched;
}
