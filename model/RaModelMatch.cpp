/*
 * Decides whether two body trees, each read with its own mapping, can be paired body for body, and
 * which name goes with which. RaModel::matchesModel compares the two root matrices itself and
 * hands the rest to RaMatchBodyChildren, which calls itself on candidate pairs. At a level, a
 * child of one side is tested against the children of the other by body map, rest matrix and
 * subtree. The names found travel in one map shared by the whole recursion, and the caller's map
 * is set after full success.
 */
#include "model/RaModelMatch.h"

#include <cmath>
#include <vector>

#include "model/RaMapping.h"
#include "model/RaModel.h"

namespace {

bool agree(float a, float b)
{
    return double(std::fabs(a - b)) <= 0.001;
}

bool sameBodyMaps(const RaBodyObj& x, const RaBodyObj& y, const RaMapping& mappingA, const RaMapping& mappingB)
{
    const RaUnlockedBodyMap* mx = mappingA.bodyMap(x.id());
    const RaUnlockedBodyMap* my = mappingB.bodyMap(y.id());
    // Two undriven bodies count as equal; a driven one against an undriven one does not.
    if (!mx || !my)
        return !mx && !my;
    return RaBodyMapRef(mx, &mappingA.filter).sameFilter(RaBodyMapRef(my, &mappingB.filter)) && *mx == *my;
}

}  // namespace

bool RaBodyObj::sameRestRotation(const RaBodyObj& other) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!agree(matrix_(r, c), other.matrix_(r, c)))
                return false;
    return true;
}

bool RaBodyObj::sameRestTranslation(const RaBodyObj& other) const
{
    // Points are row vectors, so the translation is in row 3.
    for (int c = 0; c < 3; ++c)
        if (!agree(matrix_(3, c), other.matrix_(3, c)))
            return false;
    return true;
}

// The body's own map is not looked at, just those below it.
bool RaBodyObj::hasDrivenDescendant(const RaMapping& mapping) const
{
    // Without recursion: a chain of bodies may be as long as the file.
    std::vector<const RaBodyObj*> stack;
    auto pushChildren = [&](const RaBodyObj& b) {
        for (int i = b.numChildren() - 1; i >= 0; --i)
            if (b.child(i))
                stack.push_back(b.child(i));
    };
    pushChildren(*this);
    while (!stack.empty()) {
        const RaBodyObj* c = stack.back();
        stack.pop_back();
        const RaUnlockedBodyMap* map = mapping.bodyMap(c->id());
        if (map && (map->hasTranslation() || map->hasRotation()))
            return true;
        pushChildren(*c);
    }
    return false;
}

bool RaMatchBodyChildren(const RaBodyObj& a, const RaBodyObj& b, const RaMapping& mappingA,
                         const RaMapping& mappingB, std::map<RtStr, RtStr>& nameMap,
                         bool ignoreDrivenTranslations)
{
    // Bodies below such a pair get no entry in nameMap either.
    if (!a.hasDrivenDescendant(mappingA) && !b.hasDrivenDescendant(mappingB))
        return true;
    const int n = a.numChildren();
    if (n != b.numChildren())
        return false;
    if (n == 0)
        return true;
    std::vector<bool> taken(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        const RaBodyObj* x = a.child(i);
        if (!x)
            continue;
        const RaUnlockedBodyMap* mapX = mappingA.bodyMap(x->id());
        // The map of a's child is enough to decide this, since sameBodyMaps demands an equal one
        // on the other side.
        const bool compareTranslation = !(ignoreDrivenTranslations && mapX && mapX->hasTranslation());
        int candidates = 0, first = -1, named = -1;
        for (int j = 0; j < n; ++j) {
            const RaBodyObj* y = b.child(j);
            // Slots already taken are still counted as candidates, so the count does not depend on
            // which children were paired earlier.
            if (!y || !sameBodyMaps(*x, *y, mappingA, mappingB) || !x->sameRestRotation(*y) ||
                (compareTranslation && !x->sameRestTranslation(*y)) ||
                !RaMatchBodyChildren(*x, *y, mappingA, mappingB, nameMap, ignoreDrivenTranslations))
                continue;
            if (++candidates == 1)
                first = j;
            if (x->name() == y->name()) {
                // Two fitting children with the wanted name leave nothing to choose by.
                if (named >= 0)
                    return false;
                named = j;
            }
        }
        // A single fit is accepted whatever its name. If slots 1 and 2 both fit, the one named
        // like x is chosen; if neither is, chosen stays -1 and the match fails.
        const int chosen = candidates == 1 ? first : named;
        if (candidates == 0 || chosen < 0 || taken[size_t(chosen)])
            return false;
        taken[size_t(chosen)] = true;
        nameMap[x->name()] = b.child(chosen)->name();
    }
    return true;
}

bool RaModel::matchesModel(const RaMapping& mapping, const RaModel& other, const RaMapping& otherMapping,
                           std::map<RtStr, RtStr>* bodyNameMap, bool ignoreDrivenTranslations) const
{
    const RaBody* root = bodyAt(0);
    const RaBody* otherRoot = other.bodyAt(0);
    if (!root || !otherRoot)
        return false;
    if (!root->sameRestRotation(*otherRoot) || !root->sameRestTranslation(*otherRoot))
        return false;
    std::map<RtStr, RtStr> names;
    // Collected in a local map, so a failed match leaves the caller's map as it was.
    names[root->name()] = otherRoot->name();
    const bool result =
        RaMatchBodyChildren(*root, *otherRoot, mapping, otherMapping, names, ignoreDrivenTranslations);
    if (result && bodyNameMap)
        *bodyNameMap = names;
    return result;
}
