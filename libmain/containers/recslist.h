#pragma once

#include <vector>

// A list of fixed-size records in one memory block. The derived class sets
// RecSize and gives the records their meaning; records are copied as bytes,
// so they must be trivially copyable. Addresses returned stay valid until the
// next Add or Clear.
class TRecsList {
public:
    explicit TRecsList(int RecSize);
    virtual ~TRecsList() = default;

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int RecSize() const { return recSize_; }

    // Releases the block: Count and Capacity 0.
    virtual void Clear();

    // The block's address (nullptr while there is none).
    void* GetData();
    // The address of record Index; an Index outside 0..Count-1 raises
    // Exception "Ошибка индекса в EmpList".
    void* GetRec(int Index);
    // Copies RecSize bytes from Rec into record Index (checked as GetRec).
    void SetRec(int Index, const void* Rec);
    // Appends a record, a copy of Rec when given, else all zero bytes;
    // returns its index.
    int Add(const void* Rec = nullptr);

    [[noreturn]] static void RaiseIndexError();

protected:
    void Grow();

private:
    void CheckIndex(int Index) const;

    std::vector<unsigned char> data_;
    int count_ = 0;
    int capacity_ = 0;
    int recSize_;
};
