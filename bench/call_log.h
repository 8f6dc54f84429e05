// The log of one tool run's calls into the database library, as the logging
// library writes it and the replay and the engine-less double read it.
//
// A log is a sequence of records, each an operation letter followed by its
// fields; integers are 32-bit little-endian, texts a 32-bit length, the bytes
// and a terminating zero (so that a text can be handed out in place).
//   F conn                       factory gave connection `conn`
//   O conn mode flags result name
//   E conn result statement
//   Q conn cursor result onRow statement   (cursor 0: none handed back)
//   N cursor onRow               MoveNext
//   R cursor                     Release
//   C conn                       Close
//   I value                      GetInt gave `value`
//   D value(8 bytes)             GetDouble gave `value`
//   S isNull text                GetString gave `text` (or a null pointer)
// Every record is written after the call returned, so results are known.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

enum class Op : char {
    Factory = 'F',
    Open = 'O',
    Execute = 'E',
    Query = 'Q',
    Next = 'N',
    Release = 'R',
    Close = 'C',
    Int = 'I',
    Double = 'D',
    String = 'S',
};

// One decoded record. `text` points into the loaded log and is
// zero-terminated.
struct Record {
    Op op;
    uint32_t connection = 0;  // F, O, E, Q, C
    uint32_t cursor = 0;      // Q, N, R
    int32_t mode = 0;         // O
    int32_t flags = 0;        // O
    int32_t result = 0;       // O, E, Q
    bool onRow = false;       // Q, N
    int32_t intValue = 0;     // I
    double doubleValue = 0;   // D
    bool isNull = false;      // S
    const char* text = nullptr;
    uint32_t length = 0;
};

class LogWriter {
public:
    explicit LogWriter(const char* path);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Begin(Op op) { std::fputc(static_cast<char>(op), file_); }
    void Int(int32_t value);
    void Double(double value);
    void Byte(bool value) { std::fputc(value ? 1 : 0, file_); }
    void Text(const char* text);  // a null pointer is written as the empty text
    void Flush() { std::fflush(file_); }

private:
    std::FILE* file_;
};

// A whole log read into memory and decoded. Without `keepValues` the column
// reads (I, D, S) are passed over.
class Log {
public:
    Log(const std::string& path, bool keepValues);
    const std::vector<Record>& records() const { return records_; }

private:
    std::string bytes_;
    std::vector<Record> records_;
};

}  // namespace bench
