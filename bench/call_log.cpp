/*
 * Writes and reads back a binary log of database calls. LogWriter appends fields as raw bytes with
 * no framing, so the caller gives a record its shape by sending the operation letter and then the
 * fields in the order in which Log takes them apart. Log loads the file into one string and lets a
 * Reader walk it with a single position, one record after another. Decoded texts stay in that
 * string and records merely point at them. A log cut off in mid-record, or holding an unknown
 * letter, ends in an exception.
 */
#include "bench/call_log.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

LogWriter::LogWriter(const char* path) : file_(std::fopen(path, "wb")) {
    if (file_ == nullptr) throw std::runtime_error(std::string("cannot write the call log ") + path);
    // Millions of small records: write them in large blocks.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

// The constructor throws when the file does not open, so file_ is not null here; fclose also
// writes out what is still in the large buffer.
LogWriter::~LogWriter() { std::fclose(file_); }

void LogWriter::Int(int32_t value) {
    // Shifting the unsigned pattern fixes the byte order whatever the machine's own: -2 is
    // 0xFFFFFFFE and goes out as FE FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    std::fwrite(bytes, 1, 4, file_);
}

void LogWriter::Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Low half first, to match Reader::Double; 1.0, with the bits 0x3FF0000000000000, becomes six
    // zero bytes, then F0 3F.
    Int(static_cast<int32_t>(bits & 0xffffffffu));
    Int(static_cast<int32_t>(bits >> 32));
}

void LogWriter::Text(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    Int(static_cast<int32_t>(length));
    if (length > 0) std::fwrite(text, 1, length, file_);
    std::fputc('\0', file_);
}

namespace {

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    bool AtEnd() const { return position_ >= bytes_.size(); }
    // The comma operator runs the length check before the byte is read and the position moves on.
    char Letter() { return Need(1), bytes_[position_++]; }
    bool Byte() { return Letter() != 0; }
    uint32_t Unsigned() {
        Need(4);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
        position_ += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t Int() { return static_cast<int32_t>(Unsigned()); }
    double Double() {
        const uint64_t low = Unsigned();
        const uint64_t high = Unsigned();
        const uint64_t bits = low | high << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Text(Record& record) {
        record.length = Unsigned();
        // The extra byte is the terminating zero, which must lie inside the log too, since the
        // text is handed out in place as a C string.
        Need(static_cast<size_t>(record.length) + 1);
        record.text = bytes_.data() + position_;
        position_ += record.length + 1;
    }

private:
    void Need(size_t count) const {
        // Each read checks here before it advances, so position_ does not pass the size and the
        // unsigned subtraction cannot wrap.
        if (bytes_.size() - position_ < count) throw std::runtime_error("call log ends inside a record");
    }

    const std::string& bytes_;
    size_t position_ = 0;
};

}  // namespace

Log::Log(const std::string& path, bool keepValues) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the call log " + path);
    std::ostringstream content;
    content << in.rdbuf();
    // Filled before decoding starts and left alone afterwards, because the records keep pointers
    // into this buffer.
    bytes_ = std::move(content).str();
    Reader reader(bytes_);
    while (!reader.AtEnd()) {
        Record record{static_cast<Op>(reader.Letter())};
        switch (record.op) {
            case Op::Factory: record.connection = reader.Unsigned(); break;
            case Op::Open:
                record.connection = reader.Unsigned();
                record.mode = reader.Int();
                record.flags = reader.Int();
                record.result = reader.Int();
                reader.Text(record);
                break;
            case Op::Execute:
                record.connection = reader.Unsigned();
                record.result = reader.Int();
                reader.Text(record);
                break;
            case Op::Query:
                record.connection = reader.Unsigned();
                record.cursor = reader.Unsigned();
                record.result = reader.Int();
                record.onRow = reader.Byte();
                reader.Text(record);
                break;
            case Op::Next:
                record.cursor = reader.Unsigned();
                record.onRow = reader.Byte();
                break;
            case Op::Release: record.cursor = reader.Unsigned(); break;
            case Op::Close: record.connection = reader.Unsigned(); break;
            case Op::Int: record.intValue = reader.Int(); break;
            case Op::Double: record.doubleValue = reader.Double(); break;
            case Op::String:
                record.isNull = reader.Byte();
                reader.Text(record);
                break;
            // Records carry no total length, so an unknown letter leaves no way to find where the
            // next one starts.
            default: throw std::runtime_error("call log holds an unknown record");
        }
        // Column values are decoded even when they are not kept, as only reading their fields
        // moves the reader to the next record.
        const bool value = record.op == Op::Int || record.op == Op::Double || record.op == Op::String;
        if (keepValues || !value) records_.push_back(record);
    }
}

}  // namespace bench
