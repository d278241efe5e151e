// SPDX-License-Identifier: GPL-2.0
/*
 * oscyloskop: the oscilloscope card's 16 I/O ports for its operator program.
 *
 * Binds to the card's PCI IDs (the module parameter ids=VVVV:DDDD[,...], added as dynamic IDs
 * when the module loads), claims the card's I/O BAR and gives each card a character device,
 * /dev/oscyloskopN, that answers like the BAR's sysfs resource file: pread and pwrite of 1, 2
 * or 4 bytes lying wholly within offsets 0 to 15 perform one port access of that width. Reading
 * 4 x N bytes at offset 8 performs N 32-bit reads of the card's memory port in one call. The
 * kernel's lockdown leaves port access to a driver alone, so the card stays usable on a PC that
 * boots with Secure Boot.
 *
 * No interrupts, no DMA. When the card goes away while a node is open, the node's file keeps
 * the card's state alive and every further access fails with ENODEV.
 */
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/idr.h>
#include <linux/io.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/sched/signal.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#define OSC_NAME "oscyloskop"
#define OSC_PORTS 16
#define OSC_MEMORY_PORT 8
#define OSC_MAX_CARDS 32
#define OSC_CHUNK_WORDS 512

static char *ids;
module_param(ids, charp, 0444);
MODULE_PARM_DESC(ids, "The cards' PCI IDs: vendor:device[,vendor:device...], in hexadecimal");

struct osc_card {
	struct device dev;	/* the node; its parent is the PCI function */
	struct cdev cdev;
	struct mutex lock;	/* orders port access against the card going away */
	bool gone;
	unsigned long base;	/* the first of the card's ports */
	int bar;
};

static struct class *osc_class;
static dev_t osc_devt;
static DEFINE_IDA(osc_minors);

static void osc_release(struct device *dev)
{
	struct osc_card *card = container_of(dev, struct osc_card, dev);

	ida_free(&osc_minors, MINOR(dev->devt));
	kfree(card);
}

static int osc_open(struct inode *inode, struct file *file)
{
	struct osc_card *card = container_of(inode->i_cdev, struct osc_card, cdev);

	get_device(&card->dev);
	file->private_data = card;
	return 0;
}

static int osc_close(struct inode *inode, struct file *file)
{
	struct osc_card *card = file->private_data;

	put_device(&card->dev);
	return 0;
}

/* Takes the card's lock for a port access, unless the card has gone: 0 or -ENODEV. */
static int osc_hold(struct osc_card *card)
{
	mutex_lock(&card->lock);
	if (card->gone) {
		mutex_unlock(&card->lock);
		return -ENODEV;
	}
	return 0;
}

static bool osc_single(loff_t offset, size_t count)
{
	return (count == 1 || count == 2 || count == 4) && offset >= 0 &&
	       offset + count <= OSC_PORTS;
}

/* N reads of the memory port, copied out a chunk at a time. */
static ssize_t osc_read_memory(struct osc_card *card, char __user *buf, size_t count)
{
	u32 *words;
	size_t done = 0;
	ssize_t result = 0;

	words = kmalloc_array(OSC_CHUNK_WORDS, sizeof(*words), GFP_KERNEL);
	if (!words)
		return -ENOMEM;
	while (done < count) {
		size_t n = min_t(size_t, (count - done) / 4, OSC_CHUNK_WORDS);
		size_t i;

		if (fatal_signal_pending(current)) {
			result = -EINTR;
			break;
		}
		result = osc_hold(card);
		if (result)
			break;
		for (i = 0; i < n; i++)
			words[i] = inl(card->base + OSC_MEMORY_PORT);
		mutex_unlock(&card->lock);
		if (copy_to_user(buf + done, words, n * 4)) {
			result = -EFAULT;
			break;
		}
		done += n * 4;
		cond_resched();
	}
	kfree(words);
	return done ? done : result;
}

static ssize_t osc_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
	struct osc_card *card = file->private_data;
	unsigned long port = card->base + *ppos;
	u32 value;
	int err;

	if (*ppos == OSC_MEMORY_PORT && count > 4 && count % 4 == 0)
		return osc_read_memory(card, buf, count);
	if (!osc_single(*ppos, count))
		return -EINVAL;

	err = osc_hold(card);
	if (err)
		return err;
	if (count == 1)
		value = inb(port);
	else if (count == 2)
		value = inw(port);
	else
		value = inl(port);
	mutex_unlock(&card->lock);

	/* little-endian: the low bytes carry the value */
	if (copy_to_user(buf, &value, count))
		return -EFAULT;
	return count;
}

static ssize_t osc_write(struct file *file, const char __user *buf, size_t count,
			 loff_t *ppos)
{
	struct osc_card *card = file->private_data;
	unsigned long port = card->base + *ppos;
	u32 value = 0;
	int err;

	if (!osc_single(*ppos, count))
		return -EINVAL;
	if (copy_from_user(&value, buf, count))
		return -EFAULT;

	err = osc_hold(card);
	if (err)
		return err;
	if (count == 1)
		outb(value, port);
	else if (count == 2)
		outw(value, port);
	else
		outl(value, port);
	mutex_unlock(&card->lock);
	return count;
}

static const struct file_operations osc_fops = {
	.owner = THIS_MODULE,
	.open = osc_open,
	.release = osc_close,
	.read = osc_read,
	.write = osc_write,
	.llseek = default_llseek,
};

/* The card's ports: its first I/O BAR of at least 16 ports. */
static int osc_find_bar(struct pci_dev *pdev)
{
	int bar;

	for (bar = 0; bar < PCI_STD_NUM_BARS; bar++) {
		if ((pci_resource_flags(pdev, bar) & IORESOURCE_IO) &&
		    pci_resource_len(pdev, bar) >= OSC_PORTS)
			return bar;
	}
	return -ENODEV;
}

static int osc_probe(struct pci_dev *pdev, const struct pci_device_id *id)
{
	struct osc_card *card;
	int bar, minor, err;

	bar = osc_find_bar(pdev);
	if (bar < 0) {
		dev_err(&pdev->dev, "no I/O BAR of %d ports\n", OSC_PORTS);
		return bar;
	}
	err = pci_enable_device(pdev);
	if (err)
		return err;
	err = pci_request_region(pdev, bar, OSC_NAME);
	if (err)
		goto disable;

	minor = ida_alloc_max(&osc_minors, OSC_MAX_CARDS - 1, GFP_KERNEL);
	if (minor < 0) {
		err = minor;
		goto release_region;
	}
	card = kzalloc(sizeof(*card), GFP_KERNEL);
	if (!card) {
		ida_free(&osc_minors, minor);
		err = -ENOMEM;
		goto release_region;
	}
	mutex_init(&card->lock);
	card->base = pci_resource_start(pdev, bar);
	card->bar = bar;

	device_initialize(&card->dev);
	card->dev.class = osc_class;
	card->dev.parent = &pdev->dev;
	card->dev.devt = MKDEV(MAJOR(osc_devt), minor);
	card->dev.release = osc_release;
	err = dev_set_name(&card->dev, OSC_NAME "%d", minor);
	if (err)
		goto put;
	cdev_init(&card->cdev, &osc_fops);
	card->cdev.owner = THIS_MODULE;
	err = cdev_device_add(&card->cdev, &card->dev);
	if (err)
		goto put;

	pci_set_drvdata(pdev, card);
	dev_info(&pdev->dev, "%s: ports %#lx-%#lx\n", dev_name(&card->dev), card->base,
		 card->base + OSC_PORTS - 1);
	return 0;

put:
	put_device(&card->dev);	/* frees the card and its minor */
release_region:
	pci_release_region(pdev, bar);
disable:
	pci_disable_device(pdev);
	return err;
}

static void osc_remove(struct pci_dev *pdev)
{
	struct osc_card *card = pci_get_drvdata(pdev);

	mutex_lock(&card->lock);
	card->gone = true;
	mutex_unlock(&card->lock);
	cdev_device_del(&card->cdev, &card->dev);
	pci_release_region(pdev, card->bar);
	pci_disable_device(pdev);
	put_device(&card->dev);	/* open files keep it until they close */
}

/* No static IDs: the cards are named by the ids parameter. */
static const struct pci_device_id osc_no_ids[] = {
	{ }
};

static struct pci_driver osc_driver = {
	.name = OSC_NAME,
	.id_table = osc_no_ids,
	.probe = osc_probe,
	.remove = osc_remove,
};

static void osc_add_ids(void)
{
	char *list, *next, *entry;
	unsigned int vendor, device;
	int err;

	if (!ids || !*ids)
		return;
	list = kstrdup(ids, GFP_KERNEL);
	if (!list)
		return;
	next = list;
	while ((entry = strsep(&next, ",")) != NULL) {
		if (!*entry)
			continue;
		if (sscanf(entry, "%x:%x", &vendor, &device) != 2 || vendor > 0xffff ||
		    device > 0xffff) {
			pr_warn(OSC_NAME ": not a card ID: %s\n", entry);
			continue;
		}
		err = pci_add_dynid(&osc_driver, vendor, device, PCI_ANY_ID, PCI_ANY_ID, 0, 0, 0);
		if (err)
			pr_warn(OSC_NAME ": cannot add %04x:%04x: %d\n", vendor, device, err);
		else
			pr_info(OSC_NAME ": takes %04x:%04x\n", vendor, device);
	}
	kfree(list);
}

static int __init osc_init(void)
{
	int err;

	err = alloc_chrdev_region(&osc_devt, 0, OSC_MAX_CARDS, OSC_NAME);
	if (err)
		return err;
	osc_class = class_create(THIS_MODULE, OSC_NAME);
	if (IS_ERR(osc_class)) {
		err = PTR_ERR(osc_class);
		goto unregister_region;
	}
	err = pci_register_driver(&osc_driver);
	if (err)
		goto destroy_class;
	osc_add_ids();
	return 0;

destroy_class:
	class_destroy(osc_class);
unregister_region:
	unregister_chrdev_region(osc_devt, OSC_MAX_CARDS);
	return err;
}

static void __exit osc_exit(void)
{
	pci_unregister_driver(&osc_driver);
	class_destroy(osc_class);
	unregister_chrdev_region(osc_devt, OSC_MAX_CARDS);
	ida_destroy(&osc_minors);
}

module_init(osc_init);
module_exit(osc_exit);

MODULE_DESCRIPTION("The oscilloscope card's I/O ports for its operator program");
MODULE_LICENSE("GPL");
