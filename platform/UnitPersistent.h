#pragma once
// Base of the objects that copy themselves from another object of a related
// class through Assign (picture holders, reports). A class raises when the
// source is of a kind it cannot take.
class TPersistent
{
public:
    virtual ~TPersistent() = default;
    virtual void Assign(const TPersistent &source) = 0;

protected:
    TPersistent() = default;
    TPersistent(const TPersistent &) = default;
    TPersistent &operator=(const TPersistent &) = default;
};
