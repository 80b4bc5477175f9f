// The toolkit widget behind a toolkit-neutral interface, carried by the core
// without looking inside: a Motif Widget or a QWidget*.
#ifndef RU_WIDGET_H
#define RU_WIDGET_H

class RuWidget
{
public:
    RuWidget() : handle_(nullptr) {}
    // Implicit, so that toolkit pointers pass as they are. A class rather
    // than void*, so that a char* never picks the widget overload of an
    // operation that is also offered by name.
    RuWidget(void* widget) : handle_(widget) {}

    void* get() const { return handle_; }
    bool isNull() const { return handle_ == nullptr; }
    bool operator==(const RuWidget& other) const { return handle_ == other.handle_; }
    bool operator!=(const RuWidget& other) const { return handle_ != other.handle_; }

private:
    void* handle_;
};

#endif
