// The status of every chunk and codec operation. Callers only ever compare a
// result with Ok; the other values tell what went wrong, for diagnosis.
#pragma once

enum class ResultCode : int {
    Failed = 0,         // no more specific code applies
    Ok = 1,
    BadArgument = 3,    // a required argument is missing or inconsistent
    ReadError = 4,      // a read failed or came up short, or a type byte is 0x80 or above
    SeekError = 5,      // the file could not be positioned at the chunk
    WriteError = 6,     // a write failed or was incomplete
    BadHeader = 7,      // unusable image header
    OutOfMemory = 9,    // a buffer could not be allocated
    CompressError = 12  // deflate failed to start, to run to the end, or to finish
};
