#pragma once
// Collections: data assets holding a list of values of one type, without duplicates when filled
// through Add.
#include <algorithm>
#include <any>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/events/Variables.h"

namespace Relay {

/// A list seen without its element type: elements are read, written and compared as dynamically
/// typed values, converted as a variable's BaseValue is (FromDynamic).
class UntypedList {
public:
    virtual ~UntypedList() = default;
    /// Number of elements.
    virtual std::size_t Count() const = 0;
    /// The element at `index`; std::out_of_range outside the list.
    virtual std::any At(int index) const = 0;
    /// Replaces the element at `index`; std::out_of_range outside the list, TypeMismatchError for another type.
    virtual void SetAt(int index, const std::any& value) = 0;
    /// Whether an element equals `value` (false for a value of another type).
    virtual bool Contains(const std::any& value) const = 0;

    /// Walks the elements in list order, each read as a dynamically typed value.
    class Iterator {
    public:
        using value_type = std::any;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const UntypedList& list, std::size_t index) : list_(&list), index_(index) {}
        std::any operator*() const { return list_->At(static_cast<int>(index_)); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        const UntypedList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, Count()}; }
};

/// The dynamically typed view of a collection, forwarded to its List.
class BaseCollection : public RelayBaseObject {
public:
    /// The elements as an untyped list.
    virtual UntypedList& List() = 0;
    virtual const UntypedList& List() const = 0;
    /// The element type.
    virtual const std::type_info& Type() const = 0;

    std::size_t Count() const { return List().Count(); }
    std::any At(int index) const { return List().At(index); }
    void SetAt(int index, const std::any& value) { List().SetAt(index, value); }
    bool Contains(const std::any& value) const { return List().Contains(value); }
    /// The elements in list order, dynamically typed.
    UntypedList::Iterator begin() const { return List().begin(); }
    UntypedList::Iterator end() const { return List().end(); }
};

/// A collection of T.
template <class T>
class Collection : public BaseCollection {
public:
    using ValueType = T;

    UntypedList& List() override { return view_; }
    const UntypedList& List() const override { return view_; }
    const std::type_info& Type() const override { return typeid(T); }

    /// The element at `index`; std::out_of_range outside the list.
    typename std::vector<T>::const_reference operator[](int index) const { return _list.at(Checked(index)); }
    typename std::vector<T>::reference operator[](int index) { return _list.at(Checked(index)); }
    /// Appends unless an equal element is already there.
    void Add(const T& value) {
        if (!Contains(value)) _list.push_back(value);
    }
    /// Removes the first equal element, if any.
    void Remove(const T& value) {
        const auto it = std::find(_list.begin(), _list.end(), value);
        if (it != _list.end()) _list.erase(it);
    }
    void Clear() { _list.clear(); }
    bool Contains(const T& value) const { return std::find(_list.begin(), _list.end(), value) != _list.end(); }
    /// Index of the first equal element, or -1.
    int IndexOf(const T& value) const {
        const auto it = std::find(_list.begin(), _list.end(), value);
        return it == _list.end() ? -1 : static_cast<int>(it - _list.begin());
    }
    /// Removes the element at `index`; std::out_of_range outside the list.
    void RemoveAt(int index) { _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }
    /// Inserts at `index` (0 to Count), without Add's duplicate check; std::out_of_range otherwise.
    void Insert(int index, const T& value) {
        if (index < 0 || static_cast<std::size_t>(index) > _list.size())
            throw std::out_of_range("Collection index " + std::to_string(index) + " out of range");
        _list.insert(_list.begin() + index, value);
    }
    /// A copy of the elements in list order.
    std::vector<T> ToArray() const { return _list; }

    /// The elements in list order (the untyped walk is BaseCollection's).
    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }

    /// "Collection<" + element type name + ">(" + count + ")".
    std::string ToString() const {
        return "Collection<" + std::string(ValueTypeName<T>()) + ">(" + std::to_string(_list.size()) + ")";
    }

    std::vector<T> _list;

private:
    // The untyped list over _list.
    class View final : public UntypedList {
    public:
        explicit View(Collection& owner) : owner_(owner) {}
        std::size_t Count() const override { return owner_._list.size(); }
        std::any At(int index) const override { return owner_[index]; }
        void SetAt(int index, const std::any& value) override {
            const std::optional<T> converted = FromDynamic<T>(value);
            if (!converted)
                throw TypeMismatchError(owner_.TypeName() + " '" + owner_.Name() + "': cannot store a value of type " +
                                        Engine::detail::DemangledName(value.type().name()) + " in a collection of " +
                                        std::string(ValueTypeName<T>()));
            owner_[index] = *converted;
        }
        bool Contains(const std::any& value) const override {
            const std::optional<T> converted = FromDynamic<T>(value);
            return converted && owner_.Contains(*converted);
        }

    private:
        Collection& owner_;
    };

    View view_{*this};

    std::size_t Checked(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= _list.size())
            throw std::out_of_range("Collection index " + std::to_string(index) + " out of range (count " +
                                    std::to_string(_list.size()) + ")");
        return static_cast<std::size_t>(index);
    }
};

/// What the collection of a value type holds: the values themselves, but scenes are kept as scene
/// variable assets.
template <class T>
struct CollectionElementOf {
    using Type = T;
};
template <>
struct CollectionElementOf<SceneInfo> {
    using Type = Engine::Handle<SceneVariable>;
};

// The collection family, one per variable class (IntCollection, ...).
#define RELAY_COLLECTION(Prefix, T, Name)                                                \
    class Prefix##Collection final : public Collection<CollectionElementOf<T>::Type> {};
RELAY_VALUE_TYPES(RELAY_COLLECTION, RELAY_COLLECTION)
#undef RELAY_COLLECTION

}  // namespace Relay
