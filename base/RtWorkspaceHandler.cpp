#include "base/RtWorkspaceHandler.h"

#include "base/RtAppDirs.h"
#include "base/RtArray.h"

RtWorkspaceHandler::~RtWorkspaceHandler()
{
    clients.deleteAll();
}

RtDLListNode* RtWorkspaceHandler::find(Client* client) const
{
    for (RtDLListNode* n = clients.firstNode(); n; n = n->next) {
        if (!n->deleted && *static_cast<Client**>(n->data) == client)
            return n;
    }
    return nullptr;
}

bool RtWorkspaceHandler::hasClient(Client* client) const
{
    return find(client) != nullptr;
}

void RtWorkspaceHandler::addClient(Client* client)
{
    if (!find(client))
        clients.append(client);
}

void RtWorkspaceHandler::removeClient(Client* client)
{
    if (RtDLListNode* n = find(client))
        delete static_cast<Client**>(clients.removeNode(n));
}

void RtWorkspaceHandler::setWorkspace(const RtStr& dataDir)
{
    // A private copy: the stored directory is replaced below.
    RtStr previous(RtAppDataDir().c_str());
    RtAppSetDataDir(dataDir);

    // A client may register or unregister clients from its call; walk a
    // snapshot and skip those that have left meanwhile, since they may be
    // gone. Clients added during the walk were not there at the switch.
    RtDArray<Client*> snapshot;
    for (RtDLListNode* n = clients.firstNode(); n; n = n->next) {
        if (!n->deleted)
            snapshot.append(*static_cast<Client**>(n->data));
    }
    for (int i = 0; i < snapshot.count; ++i) {
        if (find(snapshot[i]))
            snapshot[i]->workspaceChanged(previous);
    }
}
