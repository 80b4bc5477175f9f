// Holders of one owned callable, so that a toolkit signal can run a member
// function of a toolkit-neutral object without knowing its type.
#ifndef RT_FUNCTION_H
#define RT_FUNCTION_H

template <class Signature>
class RtFunctionBase;

template <class R, class... A>
class RtFunctionBase<R(A...)>
{
public:
    class Callable
    {
    public:
        virtual ~Callable() {}
        virtual R call(A... args) = 0;
        virtual Callable* clone() const = 0;
    };

    // Calls a member function on a stored object; the object is not owned.
    // The second parameter names the signature only.
    template <class T, class S = R(A...)>
    class MemberPtrFn
    {
    public:
        typedef R (T::*Member)(A...);
        MemberPtrFn(T* object, Member member) : object_(object), member_(member) {}
        R operator()(A... args) const { return (object_->*member_)(args...); }

    private:
        T* object_;
        Member member_;
    };

    // Any copyable function object as a callable.
    template <class F>
    class FunctionObjectCallable : public Callable
    {
    public:
        explicit FunctionObjectCallable(const F& function) : function_(function) {}
        R call(A... args) override { return function_(args...); }
        Callable* clone() const override { return new FunctionObjectCallable(function_); }

    private:
        F function_;
    };

    template <class T>
    static Callable* memberCallable(T* object, R (T::*member)(A...))
    {
        return new FunctionObjectCallable<MemberPtrFn<T>>(MemberPtrFn<T>(object, member));
    }
};

template <class Signature>
class RtFunction;

template <class R, class... A>
class RtFunction<R(A...)> : public RtFunctionBase<R(A...)>
{
public:
    typedef typename RtFunctionBase<R(A...)>::Callable Callable;

    RtFunction() : callable_(nullptr) {}
    RtFunction(const RtFunction& other)
        : callable_(other.callable_ ? other.callable_->clone() : nullptr)
    {
    }
    RtFunction& operator=(const RtFunction& other)
    {
        if (this != &other)
            setCallable(other.callable_ ? other.callable_->clone() : nullptr);
        return *this;
    }
    virtual ~RtFunction() { delete callable_; }

    // Takes ownership; the previous callable is deleted.
    void setCallable(Callable* callable)
    {
        if (callable == callable_)
            return;
        delete callable_;
        callable_ = callable;
    }
    template <class T>
    void setMember(T* object, R (T::*member)(A...))
    {
        setCallable(RtFunctionBase<R(A...)>::memberCallable(object, member));
    }
    Callable* callable() const { return callable_; }
    bool hasCallable() const { return callable_ != nullptr; }

    // Without a callable nothing runs and a value-initialised R is returned.
    R call(A... args) const
    {
        if (!callable_)
            return R();
        return callable_->call(args...);
    }

private:
    Callable* callable_;
};

#endif
