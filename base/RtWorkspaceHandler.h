// Workspace handler: switches the data directory (the workspace) while the
// program runs and tells every registered client the previous one, so that
// clients can rebase the paths they remember below it.
#ifndef RT_WORKSPACE_HANDLER_H
#define RT_WORKSPACE_HANDLER_H

#include "base/RtList.h"
#include "base/RtStr.h"

class RtWorkspaceHandler
{
public:
    class Client
    {
    public:
        // previous is the data directory before the switch; it ends in '/'.
        virtual void workspaceChanged(const RtStr& previous) = 0;
        virtual ~Client() {}
    };

    RtWorkspaceHandler() {}
    ~RtWorkspaceHandler();

    RtWorkspaceHandler(const RtWorkspaceHandler&) = delete;
    RtWorkspaceHandler& operator=(const RtWorkspaceHandler&) = delete;

    // Appended at the end unless already registered; not owned.
    void addClient(Client* client);
    // Removes the first entry of the client; nothing when absent.
    void removeClient(Client* client);
    bool hasClient(Client* client) const;
    int clientCount() const { return clients.length(); }

    // Stores and exports the new data directory, then calls every client in
    // the order of registration with the previous one.
    void setWorkspace(const RtStr& dataDir);

private:
    RtDLListNode* find(Client* client) const;

    RtList<Client*> clients;
};

#endif
