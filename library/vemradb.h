// The client's database library as the tool sees it: a factory and two object
// types reached only through their tables of virtual operations.
//
// The order of the virtual operations below is the library's binary contract:
// the tool calls each operation by its slot, so no virtual function may be
// added, removed or moved, and neither class has a virtual destructor (that
// would take a slot of its own). The unused slots exist only to keep the used
// ones in place. The same header serves the tool, the stand-in library and the
// test doubles.
#pragma once

#if defined(_WIN32)
#define VEMRADB_EXPORT extern "C" __declspec(dllexport)
#else
#define VEMRADB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A row cursor. It stands on one row at a time; column reads count from 0 in
// select-list order. A text from GetString stays readable until the cursor
// moves; NULL reads as a null pointer.
class DbResultSet {
public:
    virtual void Unused0() = 0;
    virtual void Unused1() = 0;
    virtual bool IsEof() = 0;
    virtual int GetInt(int column) = 0;
    virtual const char* GetString(int column) = 0;
    virtual double GetDouble(int column) = 0;
    virtual void Unused6() = 0;
    virtual void MoveNext() = 0;
    // Disposes of the cursor; it must not be used afterwards.
    virtual void Release() = 0;

protected:
    ~DbResultSet() = default;
};

// A connection to one database file. Every operation that can fail gives 0 on
// success and any other value on failure.
class DbConnection {
public:
    // Opens `fileName` (a bare name) in `mode` kOpenMode with kOpenExisting
    // or kOpenOrCreate as `flags`.
    virtual int Open(const char* fileName, int mode, int flags) = 0;
    virtual void Unused1() = 0;
    virtual void Unused2() = 0;
    // Runs one statement.
    virtual int Execute(const char* statement) = 0;
    // Runs a query; on 0, `*cursor` stands on the first row or at the end.
    virtual int Query(const char* statement, DbResultSet** cursor) = 0;
    virtual void Unused5() = 0;
    virtual void Unused6() = 0;
    virtual void Unused7() = 0;
    virtual void Unused8() = 0;
    // Closes and disposes of the connection, also when Open failed.
    virtual void Close() = 0;

protected:
    ~DbConnection() = default;
};

// The arguments of DbConnection::Open: the one mode the client uses, and the
// flags that open an existing file read-write or create it when missing.
inline constexpr int kOpenMode = 1;
inline constexpr int kOpenExisting = 2;
inline constexpr int kOpenOrCreate = 6;

// The library's factory, exported by this name: a new, unopened connection.
VEMRADB_EXPORT DbConnection* CreateVemraDB();
using CreateVemraDBFunction = DbConnection* (*)();
inline constexpr const char kCreateVemraDBExport[] = "CreateVemraDB";
