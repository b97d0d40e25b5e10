// Reads the decoder's second stream, the BGRA crops, on a thread of its own
// into a ring of buffers allocated once.
//
// ffmpeg writes its two outputs in no fixed order: it may be a frame or two
// ahead on either. Reading each stream on its own thread, with room for a
// few frames on both, means it never waits on the one we are not reading.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vanisk::cli {

class CropReader {
public:
    // Starts reading `descriptor`, which stays open until this ends.
    CropReader(int descriptor, std::size_t cropBytes, std::size_t buffers);
    ~CropReader();  // stops reading; the stream must end (or its writer die) for the thread to finish
    CropReader(const CropReader&) = delete;
    CropReader& operator=(const CropReader&) = delete;

    enum class Result { Crop, End, Partial, Failed };
    // Copies the next crop into `crop`, waiting for it. Failed: errno of the
    // failed read is in `error`.
    Result next(uint32_t* crop, int& error);
    // Waits for the thread to see the end of the stream.
    void join();

private:
    void run();

    int descriptor_;
    std::size_t cropBytes_;
    std::vector<std::vector<uint32_t>> ring_;
    std::size_t first_ = 0;  // the oldest full buffer
    std::size_t count_ = 0;  // full buffers
    bool ended_ = false;
    bool partial_ = false;
    int error_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace vanisk::cli
