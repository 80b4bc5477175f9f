// The known-point list of the "Knowns" tab as the viewer core sees it:
// items "Known 1" .. "Known n" with data 1 .. n.
#ifndef VIEWER_KNOWNS_LIST_H
#define VIEWER_KNOWNS_LIST_H

class RuList;

class KnownsList {
public:
    virtual RuList& list() = 0;
    virtual const RuList& list() const = 0;

protected:
    ~KnownsList() = default;
};

#endif
