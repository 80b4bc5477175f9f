// Where an element sits in the model's vector of its kind, kept track of
// while elements are removed one after another. The search form scans the
// vector for every question; the map form answers from its own index and
// is told of every change.
#ifndef RA_ELEMENT_INDEXER_H
#define RA_ELEMENT_INDEXER_H

#include <cstddef>
#include <map>
#include <vector>

template <class T>
class RaElementIndexer {
public:
    virtual ~RaElementIndexer() {}

    // -1 when the element is not known.
    virtual int indexOf(const T* element) const = 0;
    // The element is leaving the vector.
    virtual void elementRemoved(const T* element) = 0;
    // The element now lives at the index.
    virtual void elementMoved(T* element, int index) = 0;
};

template <class T>
class RaElementSearchIndexer : public RaElementIndexer<T> {
public:
    explicit RaElementSearchIndexer(const std::vector<T*>& elements) : elements_(&elements) {}

    int indexOf(const T* element) const override
    {
        for (std::size_t i = 0; i < elements_->size(); ++i)
            if ((*elements_)[i] == element)
                return int(i);
        return -1;
    }
    void elementRemoved(const T*) override {}
    void elementMoved(T*, int) override {}

private:
    const std::vector<T*>* elements_;  // the model's
};

template <class T>
class RaElementMapIndexer : public RaElementIndexer<T> {
public:
    // Filled by its user through elementMoved, one entry per element.
    int indexOf(const T* element) const override
    {
        auto it = index_.find(element);
        return it == index_.end() ? -1 : it->second;
    }
    void elementRemoved(const T* element) override { index_.erase(element); }
    void elementMoved(T* element, int index) override { index_[element] = index; }

private:
    std::map<const T*, int> index_;
};

#endif
