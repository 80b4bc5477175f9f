// An owned check that a dialog runs before it accepts, answering whether the
// dialog's current content may be taken.
#ifndef RT_VERIFY_HANDLER_H
#define RT_VERIFY_HANDLER_H

template <class T>
class RtVerifyHandler
{
public:
    virtual ~RtVerifyHandler() {}
    // subject is the object being verified (the dialog); true accepts.
    virtual bool verify(T* subject) = 0;

    // Calls a member function returning bool on a stored object, which is
    // not owned.
    template <class C, class Member = bool (C::*)()>
    class BasicHandler;
};

template <class T>
template <class C, class Member>
class RtVerifyHandler<T>::BasicHandler : public RtVerifyHandler<T>
{
public:
    BasicHandler(C* object, Member member) : object_(object), member_(member) {}
    bool verify(T*) override { return (object_->*member_)(); }

private:
    C* object_;
    Member member_;
};

#endif
